#include "tests/support/ArchiveHandler.h"

#include "tests/support/TransferGate.h"

#include <algorithm>

namespace {

constexpr size_t pieceSize = 65536;
const char* const contentType = "application/zip";

// Writes the next piece of the body, which starts at `offset` of the content and is the
// `sent`-th byte of this answer; false closes the connection.
bool sendPiece(const std::string& content, size_t offset, size_t sent, size_t length, httplib::DataSink& sink,
    const ArchiveFaults& faults, TransferGate& gate)
{
    if (faults.dropAfter && sent >= *faults.dropAfter)
        return false;
    if (faults.holdAfter && sent >= *faults.holdAfter)
        gate.waitUntilOpen();
    length = std::min(length, pieceSize);
    for (const std::optional<size_t>& limit : { faults.dropAfter, faults.holdAfter })
        if (limit && sent < *limit)
            length = std::min(length, *limit - sent);
    return sink.write(content.data() + offset, length);
}

// The byte at which a "Range: bytes=N-" request starts, 0 without one.
size_t rangeStart(const httplib::Request& request)
{
    return request.ranges.empty() ? 0 : size_t(std::max<ssize_t>(request.ranges.front().first, 0));
}

void answerRange(const std::shared_ptr<const std::string>& content, size_t start, const ArchiveFaults& faults,
    const std::shared_ptr<TransferGate>& gate, httplib::Response& response)
{
    if (start >= content->size()) {
        response.status = 416;
        response.set_header("Content-Range", "bytes */" + std::to_string(content->size()));
        return;
    }
    // The server library cuts the range out of the whole content by itself: it asks the
    // provider for bytes from `start` on and adds the Content-Range header.
    response.set_content_provider(content->size(), contentType,
        [content, start, faults, gate](size_t offset, size_t length, httplib::DataSink& sink) {
            return sendPiece(*content, offset, offset - start, length, sink, faults, *gate);
        });
}

// A server without range support; chunked, because the server library would otherwise apply
// the requested range to a body of known length.
void answerWhole(const std::shared_ptr<const std::string>& content, const ArchiveFaults& faults,
    const std::shared_ptr<TransferGate>& gate, httplib::Response& response)
{
    response.status = 200;
    response.set_chunked_content_provider(contentType, [content, faults, gate](size_t offset, httplib::DataSink& sink) {
        if (offset == content->size()) {
            sink.done();
            return true;
        }
        return sendPiece(*content, offset, offset, content->size() - offset, sink, faults, *gate);
    });
}

} // namespace

TestReleaseService::Handler archiveHandler(
    std::string content, const ArchiveFaults& faults, std::shared_ptr<TransferGate> gate)
{
    if (faults.corruptByte)
        content[*faults.corruptByte] = char(~content[*faults.corruptByte]);
    auto shared = std::make_shared<const std::string>(std::move(content));
    return [shared, faults, gate](const httplib::Request& request, httplib::Response& response) {
        if (faults.errorStatus != 0)
            response.status = faults.errorStatus;
        else if (faults.ignoreRanges)
            answerWhole(shared, faults, gate, response);
        else
            answerRange(shared, rangeStart(request), faults, gate, response);
    };
}
