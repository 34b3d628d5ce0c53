#pragma once

#include "tools/mirva-release/RecordCheck.h"

#include <string>

// Checks every record of a release site as an installer built with `expected` would check the
// release it installs (checkRecordFields, then checkRecordArchive on the archive read from the
// site folder or fetched from its address: see ReleaseSite), and prints one line per record on
// the standard output: "ok" or "FAILED" and why. Records that name the same archive share its
// check. Returns whether every record passed; throws ToolError when the document itself cannot be
// read. One thread.
bool checkSite(const std::string& siteOrUrl, const InstallerExpectations& expected);

// "record N (CHANNEL, build B, VERSION)" for the record at `index` (from 0), its texts made plain.
std::string recordLabel(const nlohmann::ordered_json& record, size_t index);

// `text` with every control character shown as "?", so that a document's texts cannot move the
// publisher's terminal.
std::string plainText(const std::string& text);
