#include "tools/mirva-release/ArchiveLocation.h"

#include "tools/common/PathComponents.h"
#include "tools/common/ToolError.h"

#include <cctype>
#include <string_view>

namespace {

int hexValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

std::string percentDecoded(std::string_view text, const std::string& url)
{
    std::string decoded;
    for (size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            decoded += text[index];
            continue;
        }
        // Both digits must lie inside the text: in "a%2" the index is 1, and 1 + 2 is not below 3,
        // so the escape is refused. "%00" is refused too, as a NUL would end the path early in a C
        // call.
        const int high = index + 2 < text.size() ? hexValue(text[index + 1]) : -1;
        const int low = index + 2 < text.size() ? hexValue(text[index + 2]) : -1;
        if (high < 0 || low < 0 || (high == 0 && low == 0))
            throw ToolError("the archive URL " + url + " has a bad escape");
        decoded += char(high * 16 + low);
        index += 2;
    }
    return decoded;
}

} // namespace

std::string archiveSitePath(const std::string& packageUrl)
{
    constexpr std::string_view scheme = "https://";
    const std::string_view url = packageUrl;
    const size_t pathStart = url.starts_with(scheme) ? url.find('/', scheme.size()) : std::string_view::npos;
    if (pathStart == std::string_view::npos || pathStart == scheme.size())
        throw ToolError("the archive URL " + packageUrl + " is no https:// URL with a path");
    const std::string_view path = url.substr(pathStart + 1);
    // Tested before decoding, so "%3F" and "%23" stay allowed as characters of a name.
    if (path.find_first_of("?#") != std::string_view::npos)
        throw ToolError("the archive URL " + packageUrl + " has a query or a fragment");
    // Decoding comes before the part checks, or "%2E%2E" would pass them and become ".."
    // afterwards.
    const std::string decoded = percentDecoded(path, packageUrl);
    for (const std::string_view part : pathComponents(decoded))
        if (part.empty() || part == "." || part == "..")
            throw ToolError("the archive URL " + packageUrl + " has an empty, \".\" or \"..\" part in its path");
    return decoded;
}
