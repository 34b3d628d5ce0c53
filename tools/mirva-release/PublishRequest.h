#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// What one run of mirva-release publishes, as its command line gives it.
struct PublishRequest {
    std::string keyPath; // PEM Ed25519 private key
    std::string version; // must equal the bundle's CFBundleShortVersionString
    std::int64_t buildNumber = 0;
    std::vector<std::string> channels; // each once, in the order given, each one installers ask for
    std::string baseUrl; // https://HOST[:PORT], no path
    std::string app; // the bundle folder, never modified
    std::string site; // the folder the web server serves
    std::string identifier; // the CFBundleIdentifier installers require; the build's agent identifier by default
    bool allowRollback = false; // may publish below the newest build of a channel
    bool allowReplace = false; // may replace a published build with another archive or version
    bool dryRun = false; // check the release as installers will, and write nothing into SITE
    std::string trustStore; // with dryRun: the installers' trusted keys; empty: this build's trust store
    std::string recordKeyPath; // PEM Ed25519 private key that signs every record of the document; empty: none
    int validDays = 0; // with recordKeyPath: how many days the signed records hold
    bool refresh = false; // sign SITE's document anew with recordKeyPath and publish nothing
};

// A command line that mirva-release cannot take; main() prints it with the usage.
struct UsageError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

extern const std::string publishUsage;

// The value of --build and of --channel, as every command of mirva-release takes them. Throw
// UsageError for any other text.
std::int64_t buildNumberArgument(std::string_view text);
std::string channelArgument(std::string_view text);

// The request in `arguments` (without the program name), or nothing when --help asks for the
// usage. A refresh (--refresh) takes only --record-key, --valid-days and SITE. Throws UsageError
// when an option is missing, repeated, unknown, malformed or not for the request.
std::optional<PublishRequest> parsePublishArguments(std::span<const char* const> arguments);
