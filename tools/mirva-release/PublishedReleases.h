#pragma once

#include "tools/mirva-release/PublishRequest.h"
#include "tools/mirva-release/ReleaseDocument.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

// What adding `record` to `document` does to the releases already published in its channel.
// Throws ToolError when its build number is lower than the channel's newest (installers would
// never offer it) unless `request.allowRollback`, or when its build number is published with
// another archive or version (users may be downloading that one) unless `request.allowReplace`.
// Returns, for each of these that the request allows, a line saying what the publish does.
// Any thread.
std::vector<std::string> checkAgainstPublished(
    const ReleaseDocument& document, const nlohmann::ordered_json& record, const PublishRequest& request);
