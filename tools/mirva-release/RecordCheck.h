#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>

// What an installer built for a site demands of the release it installs, beyond the record.
struct InstallerExpectations {
    std::string identifier; // the bundle's CFBundleIdentifier (the build's agent identifier)
    std::string trustStore; // the folder of public keys (*.pem) whose signatures it trusts
};

// The checks an installer makes of a release record and its archive, in its order. Each throws
// ToolError naming the first thing that fails. One thread (the unpacking changes the current
// folder while it runs).

// The record's fields as an installer decodes them: a version name, an https:// archive URL that
// names a .zip file, a SHA-256 of 64 hexadecimal digits and a positive size.
void checkRecordFields(const nlohmann::ordered_json& record);

// The archive file `archive` against the record: its size and SHA-256; then it is unpacked into a
// new folder in `work` (removed afterwards) as ditto unpacks it, and the one .app at its top must
// carry a valid signature by a key in the trust store, the expected identifier, the record's
// version as its CFBundleShortVersionString, and an executable program named by
// CFBundleExecutable.
void checkRecordArchive(const nlohmann::ordered_json& record, const std::string& archive,
    const InstallerExpectations& expected, const std::filesystem::path& work);
