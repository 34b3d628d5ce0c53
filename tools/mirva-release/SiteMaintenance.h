#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

class RecordSigner;

// What a publisher does to a release site besides publishing: look at its records, take one back,
// and remove the archives that no record names. Each reads SITE's release document as a publish
// does; the two that change SITE hold its lock (SiteTransaction) while they do. Each throws
// ToolError on a failure. One thread.

// Prints one line per record of SITE's document on the standard output, under a heading:
// channel, version, build number, archive size in bytes and archive URL.
void listRecords(const std::string& site);

// Removes the records of `channel` and `buildNumber` from SITE's document, written whole in one
// rename as a publish writes it, and returns them. Their archives stay until prune removes them.
// Throws ToolError when there is no such record.
nlohmann::ordered_json withdrawRecords(const std::string& site, const std::string& channel, std::int64_t buildNumber);

// Signs every record of SITE's document anew with `signer`'s times and key and changes nothing
// else, written whole in one rename as a publish writes it; returns the records. Throws ToolError
// when SITE has no record, or one that installers cannot decode, and then SITE is as it was.
nlohmann::ordered_json refreshRecords(const std::string& site, const RecordSigner& signer);

// Removes every file under SITE/archives/ that no record names (the archives of withdrawn and
// dropped releases, the temporary files of a publish that was killed), then the folders left
// empty, and returns the site paths of the files removed. Links are removed, never followed.
std::vector<std::string> pruneArchives(const std::string& site);
