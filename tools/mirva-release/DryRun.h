#pragma once

#include "tools/mirva-release/ReleasePublisher.h"

#include <filesystem>
#include <string>

// The end of a publish with --dry-run, once the archive is made and the new document rendered:
// checks the records in `outcome` and the archive file `archive` as installers with
// `request.trustStore` (this build's trust store when empty, found from `tools`) and
// `request.identifier` will (see RecordCheck.h), unpacking into `work`. Returns `outcome` with a
// note that nothing was written; throws ToolError naming the record and what failed. One thread.
PublishOutcome checkedDryRun(PublishOutcome outcome, const std::string& archive, const PublishRequest& request,
    const std::string& tools, const std::filesystem::path& work);

// The trust store of this build's installers: MIRVA_TRUST_STORE_DIR, else the folder
// share/mirva-installer/trust-store of the installation or build tree whose tools are `tools`.
std::string buildTrustStore(const std::string& tools);
