#include "install/InstallCommand.h"
#include "tools/osascript/DoShellScript.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr qsizetype wordLimit = 64;

// The reference split of a line made only of single-quoted runs, escaped apostrophes (\') and
// spaces between words, as /bin/sh splits it. Nothing when the line holds anything else outside
// the quotes: such a character would be open to the shell's expansions and separators.
std::optional<std::vector<std::string>> shellWords(std::string_view line)
{
    std::vector<std::string> words;
    std::optional<std::string> word; // set once the current word has begun
    while (!line.empty()) {
        if (line.front() == ' ') {
            if (word)
                words.push_back(*word);
            word.reset();
            line.remove_prefix(1);
        } else if (line.front() == '\'') {
            const size_t end = line.find('\'', 1);
            if (end == std::string_view::npos)
                return std::nullopt;
            word = word.value_or(std::string()).append(line.substr(1, end - 1));
            line.remove_prefix(end + 1);
        } else if (line.starts_with("\\'")) {
            word = word.value_or(std::string()).append(1, '\'');
            line.remove_prefix(2);
        } else {
            return std::nullopt;
        }
    }
    if (word)
        words.push_back(*word);
    return words;
}

void check(bool sound)
{
    if (!sound)
        std::abort();
}

} // namespace

// The input's first byte chooses the administrator wording; the rest, split at NUL bytes (which no
// argument can hold), gives the command words. Quoted, escaped and parsed back by the osascript
// stand-in, the command that /bin/sh would run must split into exactly those words. The raw input
// goes to the parser as well, which must refuse or accept it without a fault.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    DoShellScript::parse(input);
    if (input.empty())
        return 0;
    const bool administrator = (input.front() & 1) != 0;
    QStringList words;
    std::vector<std::string> expected;
    for (const QByteArray& bytes : QByteArray(input.substr(1).data(), qsizetype(input.size() - 1)).split('\0')) {
        if (words.size() == wordLimit)
            break;
        words.append(QString::fromUtf8(bytes));
        expected.push_back(words.last().toStdString());
    }
    const std::optional<DoShellScript> parsed
        = DoShellScript::parse(appleScriptText(words, administrator).toStdString());
    check(parsed && parsed->withAdministratorPrivileges == administrator);
    check(shellWords(parsed->command) == expected);
    return 0;
}
