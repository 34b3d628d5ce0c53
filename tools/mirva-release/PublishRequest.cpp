/*
 * Turns the command line of a publish or a refresh into a PublishRequest, or throws UsageError.
 * The reader walks the arguments once, and each value is checked by its own function as soon as it
 * is met. Rules that need the whole line, such as missing options or options that exclude each
 * other, wait for finish(), which splits into the publish and the refresh. The two argument
 * functions outside the unnamed namespace serve other commands as well.
 */
#include "tools/mirva-release/PublishRequest.h"

#include "BuildSettings.h"
#include "tools/mirva-release/RecordSigner.h"
#include "tools/release-protocol/ReleaseProtocol.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

// The days and the channel names are put in from the constants that the parser checks against, so
// the text follows them when they change. The bundle identifier is joined as a neighbouring string
// literal, so that macro has to stay a literal.
const std::string publishUsage
    = std::string("usage: mirva-release --key KEY.pem --version VERSION --build NUMBER --channel CHANNEL [--channel CHANNEL]...\n"
      "                     --base-url https://HOST[:PORT] [--identifier ID] [--allow-rollback] [--allow-replace]\n"
      "                     [--dry-run [--trust-store DIR]] [--record-key RECORDKEY.pem [--valid-days D]] APP SITE\n"
      "       mirva-release --refresh --record-key RECORDKEY.pem [--valid-days D] SITE\n"
      "Signs a copy of the bundle APP with the Ed25519 key KEY.pem, zips it into SITE and adds its release\n"
      "record for each CHANNEL (")
    + std::string(releaseChannels::arm64) + ", " + std::string(releaseChannels::x64) + ") to SITE/"
    + releaseProtocol::documentPath
    + ".\n"
      "APP is never modified; its CFBundleIdentifier must be ID (by default " MIRVA_AGENT_BUNDLE_IDENTIFIER ").\n"
      "--allow-rollback publishes a build lower than the newest of a channel, --allow-replace another\n"
      "archive or version under a published build number. --dry-run makes the archive and checks it as an\n"
      "installer trusting the keys in DIR (by default this build's trust store) will, and writes nothing into SITE.\n"
      "--record-key signs every record of the document with the Ed25519 key RECORDKEY.pem for D days (by default "
    + std::to_string(RecordSigner::defaultValidDays) + ", at most " + std::to_string(RecordSigner::longestValidDays)
    + "),\n"
      "for installers built with MIRVA_RELEASE_RECORD_KEYS; --refresh signs SITE's document anew and changes\n"
      "nothing else: run it from a timer well within D days, or those installers refuse the document.\n"
      "The other commands, check, list, withdraw, prune and keygen, say how they are used with --help.\n";

namespace {

constexpr size_t channelLengthLimit = 64;

} // namespace

std::int64_t buildNumberArgument(std::string_view text)
{
    std::int64_t number = 0;
    // from_chars skips no white space and takes no plus sign, so " 12" and "+12" fail. It stops at
    // the first character that does not fit, so "12x" leaves end before the text's end and is
    // refused, and a number above the 64-bit range sets error. The test for '-' also refuses "-0",
    // which would otherwise parse as 0.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || text.front() == '-' || error != std::errc() || end != text.data() + text.size())
        throw UsageError(
            "--build takes a whole number from 0 to 9223372036854775807, not \"" + std::string(text) + "\"");
    return number;
}

std::string channelArgument(std::string_view text)
{
    // The ranges are spelled out rather than left to isalnum, so the answer does not depend on the
    // locale, and the bytes of a non-ASCII letter are refused.
    const bool plain
        = !text.empty() && text.size() <= channelLengthLimit && std::all_of(text.begin(), text.end(), [](char c) {
              return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
                  || c == '_';
          });
    if (!plain)
        throw UsageError("--channel takes 1 to 64 letters, digits, '.', '-' or '_', not \"" + std::string(text) + "\"");
    return std::string(text);
}

namespace {

int validDaysArgument(std::string_view text)
{
    int days = 0;
    // A text such as "-5" parses here and is refused by the lower bound; 366 passes and 367 does
    // not, as long as longestValidDays is 366.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || days < 1
        || days > RecordSigner::longestValidDays)
        throw UsageError("--valid-days takes a whole number of days from 1 to "
            + std::to_string(RecordSigner::longestValidDays) + ", not \"" + std::string(text) + "\"");
    return days;
}

// Only a channel that installers ask for: a release published in any other is never offered.
std::string publishedChannel(std::string_view text)
{
    const auto& known = releaseChannels::all;
    // channelArgument runs while the message is put together, so a malformed name throws its own
    // error about the characters, and only a well-formed but unknown name gets this one.
    if (std::find(known.begin(), known.end(), text) == known.end())
        throw UsageError("--channel \"" + channelArgument(text)
            + "\" is no channel that installers ask for; they ask for " + std::string(releaseChannels::arm64) + " and "
            + std::string(releaseChannels::x64));
    return std::string(text);
}

// The cast is needed because isalnum is undefined for a negative value, which a plain char can
// hold for bytes above 127.
bool isHostCharacter(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-'; }

// A name or IPv4 address that starts and ends with a letter or digit, or an IPv6 address in brackets.
bool isHost(std::string_view host)
{
    // The size test keeps "[]" out of this branch; it then fails below, as '[' is neither a letter
    // nor a digit. "[::1]" passes with "::1" between the brackets.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        return std::all_of(host.begin() + 1, host.end() - 1,
            [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.'; });
    // The test for empty has to come first, since front() and back() need at least one character.
    return !host.empty() && std::isalnum(static_cast<unsigned char>(host.front()))
        && std::isalnum(static_cast<unsigned char>(host.back()))
        && std::all_of(host.begin(), host.end(), isHostCharacter);
}

bool isPort(std::string_view port)
{
    unsigned value = 0;
    const auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
    // "443" gives 443, while "0" and "65536" fall outside the range. The limit of five characters
    // also refuses zero-padded forms such as "000443", and a minus sign does not parse into an
    // unsigned number.
    return !port.empty() && port.size() <= 5 && error == std::errc() && end == port.data() + port.size() && value >= 1
        && value <= 65535;
}

std::string baseUrl(std::string_view text)
{
    constexpr std::string_view scheme = "https://";
    // Without the scheme the authority stays empty, which isHost refuses, so the one test below
    // covers a wrong scheme too. A path or a trailing slash fails there as well, because '/' is
    // neither a host character nor a digit of a port.
    const std::string_view authority = text.starts_with(scheme) ? text.substr(scheme.size()) : std::string_view();
    // The port's colon is the last one, after the closing bracket of an IPv6 address.
    const size_t colon = authority.rfind(':');
    const size_t bracket = authority.rfind(']');
    // In "[::1]:8443" the last colon is at 5 and the bracket at 4, so a port follows. In "[::1]"
    // the last colon is at 2, before the bracket, and belongs to the address.
    const bool hasPort = colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket);
    const bool valid
        = hasPort ? isHost(authority.substr(0, colon)) && isPort(authority.substr(colon + 1)) : isHost(authority);
    if (!valid)
        throw UsageError(
            "--base-url takes https://HOST or https://HOST:PORT without a path, not \"" + std::string(text) + "\"");
    return std::string(text);
}

std::string app(std::string_view text)
{
    std::string_view name = text;
    // Only the view used for the check is trimmed: "out/Mirva.app/" is checked as "Mirva.app",
    // while the text is returned as it was given. A lone "/" is kept by the size test, leaves an
    // empty name in the next step and is refused.
    while (name.size() > 1 && name.back() == '/')
        name.remove_suffix(1);
    name = name.substr(name.find_last_of('/') == std::string_view::npos ? 0 : name.find_last_of('/') + 1);
    // More than four characters are asked for, so that a bare ".app" does not pass as a name.
    if (name.size() <= 4 || !name.ends_with(".app"))
        throw UsageError("APP must be a bundle folder whose name ends in .app, not \"" + std::string(text) + "\"");
    return std::string(text);
}

// Parses one command line, once: the cursor and the half-filled request live in the object, so a
// second read() would start where the first ended. It views the caller's arguments, which must
// outlive it.
class ArgumentReader {
public:
    explicit ArgumentReader(std::span<const char* const> arguments)
        : arguments(arguments)
    {
    }

    std::optional<PublishRequest> read()
    {
        std::vector<std::string> positional;
        while (next < arguments.size()) {
            // The cursor moves on before the option is matched, so that value() finds the option's
            // value at next.
            const std::string_view argument = arguments[next++];
            // Help wins over whatever follows it and over missing options, but a bad argument
            // before it has already thrown.
            if (argument == "--help")
                return std::nullopt;
            // Options with a value go through once(), except --channel, which may be repeated with
            // different names. The switches just set a flag, so giving one twice changes nothing.
            // Only a leading "--" marks an option; other text, even "-x", counts as positional.
            if (argument == "--key")
                once(request.keyPath, argument);
            else if (argument == "--version")
                once(request.version, argument);
            else if (argument == "--build")
                request.buildNumber = buildNumberArgument(once(buildText, argument));
            else if (argument == "--channel")
                addChannel(publishedChannel(value(argument)));
            else if (argument == "--base-url")
                request.baseUrl = baseUrl(once(baseUrlText, argument));
            else if (argument == "--identifier")
                once(request.identifier, argument);
            else if (argument == "--allow-rollback")
                request.allowRollback = true;
            else if (argument == "--allow-replace")
                request.allowReplace = true;
            else if (argument == "--dry-run")
                request.dryRun = true;
            else if (argument == "--trust-store")
                once(request.trustStore, argument);
            else if (argument == "--record-key")
                once(request.recordKeyPath, argument);
            else if (argument == "--valid-days")
                request.validDays = validDaysArgument(once(validDaysText, argument));
            else if (argument == "--refresh")
                request.refresh = true;
            else if (argument.starts_with("--"))
                throw UsageError("unknown option " + std::string(argument));
            else
                positional.emplace_back(argument);
        }
        finish(positional);
        return request;
    }

private:
    std::string_view value(std::string_view option)
    {
        // The argument after the option is taken as it stands, even when it starts with dashes:
        // "--key --dry-run" makes "--dry-run" the key path and sets no dry run.
        if (next >= arguments.size())
            throw UsageError(std::string(option) + " needs a value");
        return arguments[next++];
    }

    // Stores the option's value in `field` and returns it, so that the caller can parse it in the
    // same expression. An empty field means that the option has not been given yet.
    const std::string& once(std::string& field, std::string_view option)
    {
        if (!field.empty())
            throw UsageError(std::string(option) + " given twice");
        field = value(option);
        // An empty value has to be refused, or the field would still look unset and a second use
        // of the option would pass unnoticed.
        if (field.empty())
            throw UsageError(std::string(option) + " needs a value");
        return field;
    }

    void addChannel(std::string name)
    {
        // Two equal names would ask for the same channel's record twice in one publish.
        if (std::find(request.channels.begin(), request.channels.end(), name) != request.channels.end())
            throw UsageError("--channel " + name + " given twice");
        request.channels.push_back(std::move(name));
    }

    void finish(const std::vector<std::string>& positional)
    {
        // These two rules stand before the split because a publish and a refresh share them.
        if (!validDaysText.empty() && request.recordKeyPath.empty())
            throw UsageError("--valid-days is for --record-key only");
        // The default is set even without a record key, where the number of days has no use.
        if (validDaysText.empty())
            request.validDays = RecordSigner::defaultValidDays;
        if (request.refresh)
            return finishRefresh(positional);
        // --build is looked up by its text, because 0 is a valid build number and so cannot stand
        // for a missing one. The options are tested in this order, so the first one missing is the
        // one named.
        for (const auto& [field, option] :
            { std::pair { &request.keyPath, "--key" }, std::pair { &request.version, "--version" },
                std::pair { &buildText, "--build" }, std::pair { &request.baseUrl, "--base-url" } })
            if (field->empty())
                throw UsageError(std::string(option) + " is missing");
        if (request.channels.empty())
            throw UsageError("--channel is missing");
        if (positional.size() != 2)
            throw UsageError("give the bundle APP and the folder SITE");
        request.app = app(positional[0]);
        request.site = positional[1];
        // The default comes in only now, so that an empty identifier still means "not given" to
        // once() and to finishRefresh().
        if (request.identifier.empty())
            request.identifier = MIRVA_AGENT_BUNDLE_IDENTIFIER;
        if (!request.trustStore.empty() && !request.dryRun)
            throw UsageError("--trust-store is for --dry-run only");
    }

    // A refresh changes nothing but the records' signatures: it takes no option of a publish.
    void finishRefresh(const std::vector<std::string>& positional)
    {
        // Each option that belongs to a publish must be listed here; one left out would be
        // silently ignored in a refresh. The record key and the days are absent because a refresh
        // takes them.
        const bool publishes = !request.keyPath.empty() || !request.version.empty() || !buildText.empty()
            || !request.channels.empty() || !baseUrlText.empty() || !request.identifier.empty() || request.allowRollback
            || request.allowReplace || request.dryRun || !request.trustStore.empty();
        if (publishes)
            throw UsageError("--refresh takes only --record-key, --valid-days and SITE");
        if (request.recordKeyPath.empty())
            throw UsageError("--record-key is missing");
        if (positional.size() != 1)
            throw UsageError("--refresh takes the folder SITE only");
        request.site = positional.front();
    }

    std::span<const char* const> arguments;
    // Index of the first argument not yet taken; at arguments.size() nothing is left.
    size_t next = 0;
    PublishRequest request;
    // The raw texts of options whose parsed form goes elsewhere; being empty or not, they tell
    // whether the option was given.
    std::string buildText;
    std::string baseUrlText;
    std::string validDaysText;
};

} // namespace

std::optional<PublishRequest> parsePublishArguments(std::span<const char* const> arguments)
{
    return ArgumentReader(arguments).read();
}
