/*
 * Recognises one fixed form of script in a single pass from left to right. After the exact prefix,
 * parse() takes characters off the front of `rest`, undoing escapes through unescaped(), until the
 * closing quote; what remains then decides about privileges.
 */
#include "tools/osascript/DoShellScript.h"

namespace {

constexpr std::string_view prefix = "do shell script \"";
constexpr std::string_view administratorSuffix = " with administrator privileges";

// The character that the escape `\c` stands for, or nothing for an escape AppleScript lacks.
std::optional<char> unescaped(char c)
{
    switch (c) {
    case '\\':
    case '"':
        return c;
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case 'r':
        return '\r';
    default:
        return std::nullopt;
    }
}

} // namespace

std::optional<DoShellScript> DoShellScript::parse(std::string_view script)
{
    if (!script.starts_with(prefix))
        return std::nullopt;
    DoShellScript result;
    std::string_view rest = script.substr(prefix.size());
    for (;;) {
        if (rest.empty())
            return std::nullopt; // the literal never ends
        const char c = rest.front();
        rest.remove_prefix(1);
        // Only an unescaped quote gets here, since the escape branch below takes the character
        // after a backslash too: a\"b" gives the command a"b and ends at the last quote.
        if (c == '"')
            break;
        if (c == '\0')
            return std::nullopt; // no command line can carry it
        if (c != '\\') {
            result.command.push_back(c);
            continue;
        }
        if (rest.empty())
            return std::nullopt;
        const std::optional<char> escaped = unescaped(rest.front());
        if (!escaped)
            return std::nullopt;
        result.command.push_back(*escaped);
        rest.remove_prefix(1);
    }
    // The comparison is exact, so even one extra space after the closing quote refuses the script.
    if (rest == administratorSuffix)
        result.withAdministratorPrivileges = true;
    else if (!rest.empty())
        return std::nullopt;
    return result;
}
