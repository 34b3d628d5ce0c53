/*
 * Reads the arguments of the commands other than a publish, runs the one named and turns its
 * outcome into an exit status. The commands report trouble by throwing, and runSiteCommand is
 * where those exceptions end: a UsageError prints the usage too, any other std::exception only its
 * message. Each command reads its whole command line before it touches a site or folder, so a
 * mistyped call changes nothing.
 */
#include "tools/mirva-release/SiteCommands.h"

#include "BuildSettings.h"
#include "tools/common/ExitStatus.h"
#include "tools/mirva-release/KeyPairFiles.h"
#include "tools/mirva-release/PublishRequest.h"
#include "tools/mirva-release/SiteCheck.h"
#include "tools/mirva-release/SiteMaintenance.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

// MIRVA_AGENT_BUNDLE_IDENTIFIER has to be a string literal, as it is joined with its neighbours at
// compile time.
const char* const siteCommandsUsage
    = "usage: mirva-release check --trust-store DIR [--identifier ID] SITE_OR_URL\n"
      "       mirva-release list SITE\n"
      "       mirva-release withdraw --channel CHANNEL --build NUMBER SITE\n"
      "       mirva-release prune SITE\n"
      "       mirva-release keygen DIR\n"
      "check reads the release document of the folder SITE, or fetches it from https://HOST[:PORT], and checks\n"
      "every record and its archive as an installer trusting the keys in DIR, built for the bundle identifier ID\n"
      "(" MIRVA_AGENT_BUNDLE_IDENTIFIER " unless given), would. list prints the records; withdraw removes the\n"
      "records of a channel and build; prune removes the archives that no record names. keygen writes a new\n"
      "key pair into DIR: publisher.key (for --key) and publisher.pem (for MIRVA_PUBLISHER_KEYS).\n";

namespace {

// Must agree with the names tested in run: a name added only here would pass isSiteCommand and
// then be run as list.
constexpr std::array<std::string_view, 5> commandNames { "check", "list", "withdraw", "prune", "keygen" };

// A command's options (each once, each with a value) and its one operand.
struct CommandLine {
    // std::less<> lets find take a string_view without building a string first.
    std::map<std::string, std::string, std::less<>> options;
    std::string operand;

    // Null when the option was not given. The pointer leads into the map, so it is good only while
    // this CommandLine lives.
    const std::string* option(std::string_view name) const
    {
        const auto found = options.find(name);
        return found == options.end() ? nullptr : &found->second;
    }
};

CommandLine readCommandLine(std::span<const char* const> arguments, std::string_view operandName,
    std::initializer_list<std::string_view> allowed = {})
{
    CommandLine line;
    std::vector<std::string> operands;
    for (size_t index = 0; index < arguments.size(); ++index) {
        const std::string_view argument = arguments[index];
        // Only a leading "--" makes an option; "-x" is an operand. Options and the operand may
        // come in any order.
        if (!argument.starts_with("--")) {
            operands.emplace_back(argument);
            continue;
        }
        // Commands that pass no allowed names, such as list and prune, refuse every option.
        if (std::find(allowed.begin(), allowed.end(), argument) == allowed.end())
            throw UsageError("unknown option " + std::string(argument));
        // The next argument is taken as the value whatever it looks like: in "--channel --build 42
        // SITE" the channel is "--build", and the two operands left over, 42 and SITE, are then
        // refused.
        if (index + 1 >= arguments.size() || *arguments[index + 1] == '\0')
            throw UsageError(std::string(argument) + " needs a value");
        // The increment steps over the value, so the loop does not read it again as an operand.
        // emplace leaves an existing entry alone and reports false, which is how a repeated option
        // is noticed.
        if (!line.options.emplace(argument, arguments[++index]).second)
            throw UsageError(std::string(argument) + " given twice");
    }
    if (operands.size() != 1)
        throw UsageError("give exactly one " + std::string(operandName));
    line.operand = operands.front();
    return line;
}

// The reference returned leads into `line`, which must outlive its use.
const std::string& required(const CommandLine& line, std::string_view name)
{
    const std::string* value = line.option(name);
    if (!value)
        throw UsageError(std::string(name) + " is missing");
    return *value;
}

int check(std::span<const char* const> arguments)
{
    const CommandLine line = readCommandLine(arguments, "SITE_OR_URL", { "--trust-store", "--identifier" });
    const std::string* identifier = line.option("--identifier");
    const InstallerExpectations expected { identifier ? *identifier : MIRVA_AGENT_BUNDLE_IDENTIFIER,
        required(line, "--trust-store") };
    // A failing record gives the failure status without an exception; the reasons are in the lines
    // that checkSite has printed.
    return checkSite(line.operand, expected) ? exitStatus::success : exitStatus::failure;
}

int withdraw(std::span<const char* const> arguments)
{
    const CommandLine line = readCommandLine(arguments, "SITE", { "--channel", "--build" });
    // Both values are converted before the site is opened, so a bad one is refused without taking
    // the site's lock.
    const std::string channel = channelArgument(required(line, "--channel"));
    const std::int64_t build = buildNumberArgument(required(line, "--build"));
    // Prints the removed records as JSON. Their archives stay on the site until a prune finds that
    // no record names them.
    std::puts(withdrawRecords(line.operand, channel, build).dump(2).c_str());
    return exitStatus::success;
}

int prune(std::span<const char* const> arguments)
{
    // The names are printed once the whole prune is done; when it throws, no line appears. File
    // names may hold control characters, hence plainText.
    for (const std::string& removed : pruneArchives(readCommandLine(arguments, "SITE").operand))
        std::printf("removed %s\n", plainText(removed).c_str());
    return exitStatus::success;
}

int keygen(std::span<const char* const> arguments)
{
    const std::string folder = readCommandLine(arguments, "DIR").operand;
    KeyPairFiles::write(folder);
    std::printf("wrote %s/%s, the private key for --key: keep it secret\n"
                "wrote %s/%s, its public half for MIRVA_PUBLISHER_KEYS\n",
        folder.c_str(), KeyPairFiles::privateName, folder.c_str(), KeyPairFiles::publicName);
    return exitStatus::success;
}

int run(std::string_view name, std::span<const char* const> arguments)
{
    if (name == "check")
        return check(arguments);
    if (name == "withdraw")
        return withdraw(arguments);
    if (name == "prune")
        return prune(arguments);
    if (name == "keygen")
        return keygen(arguments);
    // Whatever name is left is taken as list, so the caller must have asked isSiteCommand first.
    listRecords(readCommandLine(arguments, "SITE").operand);
    return exitStatus::success;
}

} // namespace

bool isSiteCommand(std::string_view name)
{
    return std::find(commandNames.begin(), commandNames.end(), name) != commandNames.end();
}

int runSiteCommand(std::span<const char* const> arguments)
{
    // `arguments` must not be empty, since front() on an empty span is undefined.
    const std::string_view name = arguments.front();
    const std::span<const char* const> rest = arguments.subspan(1);
    // --help wins wherever it stands, even in the place of an option's value, and nothing is run.
    if (std::find(rest.begin(), rest.end(), std::string_view("--help")) != rest.end()) {
        std::fputs(siteCommandsUsage, stdout);
        return exitStatus::success;
    }
    try {
        // Handlers are tried in order, so the one for UsageError has to stand before the general
        // one to give the usage status.
        return run(name, rest);
    } catch (const UsageError& error) {
        // A string_view need not end in a null character, which %s requires, so the name is copied
        // into a string.
        std::fprintf(stderr, "mirva-release %s: %s\n%s", std::string(name).c_str(), error.what(), siteCommandsUsage);
        return exitStatus::usage;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mirva-release %s: %s\n", std::string(name).c_str(), error.what());
        return exitStatus::failure;
    }
}
