#pragma once

#include "tools/release-protocol/ReleaseProtocol.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The release document a site serves at releaseProtocol::documentPath:
// {"code": 0, "data": [records]}, the records of every product, platform and channel in one
// array, in publishing order. Members keep the order they were written in. Any thread.
class ReleaseDocument {
public:
    // The newest records kept for each product, platform and channel: older ones are dropped, so
    // that a site published to for years still answers with a few kilobytes per channel.
    static constexpr size_t recordsKeptPerChannel = 20;
    // The largest document written: a quarter of what an installer reads, so that any web
    // server's headers and a few more channels always fit.
    static constexpr size_t sizeLimit = releaseProtocol::answerLimit / 4;
    // The deepest nesting of arrays and objects read: far more than a record needs, far less
    // than would exhaust the stack of the code that reads and writes the document.
    static constexpr int nestingLimit = 64;

    // The document in `text`; an empty text is a new document without records. Throws ToolError
    // when the text is not a release document whose records each name a product, a platform and a
    // channel (strings) and a build number (a whole number), or nests deeper than nestingLimit.
    static ReleaseDocument parse(std::string_view text);

    // Adds `record`: in place of the first record with the same product, platform, channel and
    // build number if there is one (any later such record, which only a hand-edited document
    // holds, is removed), otherwise at the end; then drops the oldest records of its channel
    // beyond recordsKeptPerChannel (the lowest build numbers, the earliest of equals).
    void put(const nlohmann::ordered_json& record);

    // Removes every record of product "mirva", platform "macos", `channel` and `buildNumber`
    // (a document edited by hand may hold more than one) and returns them, in document order.
    nlohmann::ordered_json remove(const std::string& channel, std::int64_t buildNumber);

    // The highest build number among the records of `record`'s product, platform and channel.
    std::optional<std::int64_t> newestBuild(const nlohmann::ordered_json& record) const;
    // The records of `record`'s product, platform, channel and build number.
    std::vector<nlohmann::ordered_json> sameBuild(const nlohmann::ordered_json& record) const;

    const nlohmann::ordered_json& records() const { return document["data"]; }
    // The records to change in place (to sign them, say), never to add or remove one.
    nlohmann::ordered_json& records() { return document["data"]; }

    // The document as the site serves it, ending in a newline. Throws ToolError when it would be
    // larger than sizeLimit.
    std::string text() const;

private:
    explicit ReleaseDocument(nlohmann::ordered_json document);

    void dropOldest(const nlohmann::ordered_json& record);

    nlohmann::ordered_json document;
};
