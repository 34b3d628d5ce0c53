/*
 * Checks a rendered release against an installer's expectations without publishing it. The fields
 * of each record are checked in turn, the archive is unpacked once along with the first record,
 * and the outcome is handed back with a note added only after everything passed.
 */
#include "tools/mirva-release/DryRun.h"

#include "BuildSettings.h"
#include "tools/common/ToolError.h"
#include "tools/mirva-release/RecordCheck.h"
#include "tools/mirva-release/SiteCheck.h"

PublishOutcome checkedDryRun(PublishOutcome outcome, const std::string& archive, const PublishRequest& request,
    const std::string& tools, const std::filesystem::path& work)
{
    const InstallerExpectations expected { request.identifier,
        request.trustStore.empty() ? buildTrustStore(tools) : request.trustStore };
    const nlohmann::ordered_json& records = outcome.records;
    for (size_t index = 0; index < records.size(); ++index) {
        try {
            checkRecordFields(records[index]);
            // Every record names the same archive and version: one unpacking checks them all.
            if (index == 0)
                checkRecordArchive(records[index], archive, expected, work);
        } catch (const ToolError& error) {
            // Puts the record's label before the reason, since the inner checks are not told the
            // index.
            throw ToolError("dry run: " + recordLabel(records[index], index) + ": " + error.what());
        }
    }
    outcome.notes.push_back("dry run: the archive passed an installer's checks against the trust store "
        + expected.trustStore + "; nothing was written into " + request.site);
    return outcome;
}

std::string buildTrustStore(const std::string& tools)
{
    if (*MIRVA_TRUST_STORE_DIR)
        return MIRVA_TRUST_STORE_DIR;
    // Two steps up from the tools folder: "/opt/x/lib/mirva-installer" gives
    // "/opt/x/share/mirva-installer/trust-store". A trailing slash on `tools` would use up one of
    // the steps.
    return (std::filesystem::path(tools).parent_path().parent_path() / "share" / "mirva-installer" / "trust-store")
        .string();
}
