#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ReleaseRecord;

// The signed release record that this user's installer last accepted for each product, platform
// and channel: its build number and the time it was signed, kept in one small file in the cache
// folder, so that a release service cannot take the installer back to an older release or an
// older document. The file sits among the user's files, so what it holds is bounded and checked
// like anything from outside: a file that is missing, larger than sizeLimit, no JSON or of another
// shape counts as holding no acceptance, and so does any entry of it that is damaged; the next
// acceptance replaces it whole. Worker thread.
class AcceptedRecords {
public:
    static constexpr size_t sizeLimit = 16 * 1024;
    // The most entries written: far more than the channels of one installer.
    static constexpr size_t entriesLimit = 16;

    struct Acceptance {
        std::int64_t buildNumber = 0;
        std::int64_t signedAt = 0; // seconds since 1970-01-01 00:00 UTC
    };

    // Reads the file in `cacheFolder`.
    explicit AcceptedRecords(const QString& cacheFolder);

    // The last acceptance for the product, platform and channel of `record`, unless it was signed
    // later than `latestSignedAt`: no record signed later than the clock allows was ever
    // accepted, so such an entry is damaged, and would otherwise refuse every record to come.
    std::optional<Acceptance> last(const ReleaseRecord& record, std::int64_t latestSignedAt) const;

    // Notes `record`, signed at `signedAt` (the seal's text), as the last one accepted for its
    // product, platform and channel, and writes the file anew in one rename. A failure to write it
    // leaves the file as it was and is of no consequence to the attempt, whose record passed
    // every check.
    void remember(const ReleaseRecord& record, const std::string& signedAt);

private:
    struct Entry {
        std::string productCode;
        std::string platform;
        std::string channel;
        std::int64_t buildNumber = 0;
        std::string signedAt;
    };

    const QString path;
    std::vector<Entry> entries; // the file's sound entries, in its order
};
