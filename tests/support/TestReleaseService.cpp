/*
 * Runs an HTTPS server on a thread of its own and answers a GET by looking up its path in a map of
 * handlers. dispatch() records the request and picks the handler under `lock`, then runs it
 * without the lock. The factories only build handlers; respond() puts them in the map, at any time
 * while the server runs. The constructor returns once the accept loop is running, and the
 * destructor opens the gate, stops the server and joins the thread, in that order.
 */
#include "tests/support/TestReleaseService.h"

#include "tests/support/ArchiveFiles.h"
#include "tests/support/ArchiveHandler.h"
#include "tests/support/ReleaseRecords.h"
#include "tests/support/TestCertificates.h"
#include "tests/support/TransferGate.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>

namespace {

// The raw query of a request target such as "/path?a=1&b=2".
std::string queryOf(const std::string& target)
{
    // Takes the text as sent, with its escapes: "/answer?b=x%20y" gives "b=x%20y", not "b=x y".
    const size_t mark = target.find('?');
    return mark == std::string::npos ? std::string() : target.substr(mark + 1);
}

} // namespace

TestReleaseService::TestReleaseService()
    : TestReleaseService(TestCertificates::shared())
{
}

TestReleaseService::TestReleaseService(const TestCertificates& certificates)
    : gate(std::make_shared<TransferGate>())
    , server(certificates.certificatePath().toLocal8Bit().constData(), certificates.keyPath().toLocal8Bit().constData())
{
    if (!server.is_valid())
        throw std::runtime_error("the test release service cannot load its certificate");
    // One catch-all pattern leads to dispatch(), so a later change of routes touches only the map
    // under `lock`, never the running server's own table.
    server.Get(
        ".*", [this](const httplib::Request& request, httplib::Response& response) { dispatch(request, response); });
    port = server.bind_to_any_port("127.0.0.1");
    if (port < 0)
        throw std::runtime_error("the test release service cannot bind to 127.0.0.1");
    // The socket already listens, so clients may connect before the accept loop starts.
    listener = std::thread([this] { server.listen_after_bind(); });
    // stop() ends only an accept loop that has begun; a service destroyed before would never stop.
    while (!server.is_running())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestReleaseService::~TestReleaseService()
{
    openGate(); // a held answer would keep the server from stopping
    server.stop();
    listener.join();
}

QString TestReleaseService::baseURL() const { return QStringLiteral("https://127.0.0.1:%1").arg(port); }

void TestReleaseService::announceRelease(
    const std::string& versionName, qint64 buildNumber, const std::string& route, const std::string& archive)
{
    // Starts from a record that passes every acceptance check, then replaces the members that must
    // match the real archive. Announcing again replaces the previous answer, since both use the
    // same path.
    nlohmann::json record = releaseRecord(versionName, buildNumber);
    record = with(record, "packageUrl", baseURL().toStdString() + route);
    record = with(record, "packageHash", sha256Hex(archive));
    record = with(record, "packageSize", archive.size());
    respond(releasesPath, body(releaseAnswer({ record })));
}

void TestReleaseService::respond(const std::string& path, Handler handler)
{
    std::lock_guard guard(lock);
    routes[path] = std::move(handler);
}

std::vector<RecordedRequest> TestReleaseService::requests() const
{
    std::lock_guard guard(lock);
    return received;
}

TestReleaseService::Handler TestReleaseService::body(std::string content, int status)
{
    return [content = std::move(content), status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(content, "application/json");
    };
}

TestReleaseService::Handler TestReleaseService::chunked(std::string content, size_t chunkSize)
{
    return [content = std::move(content), chunkSize](const httplib::Request&, httplib::Response& response) {
        response.set_chunked_content_provider(
            "application/json", [content, chunkSize](size_t offset, httplib::DataSink& sink) {
                // `offset` counts the bytes sent so far. 40000 bytes in chunks of 16384 go out as
                // 16384, 16384 and 7232.
                const size_t length = std::min(chunkSize, content.size() - offset);
                if (length > 0 && !sink.write(content.data() + offset, length))
                    return false;
                // done() ends the chunked body; without it the server would go on calling. Empty
                // content gets here on the first call, with nothing written.
                if (offset + length == content.size())
                    sink.done();
                return true;
            });
    };
}

TestReleaseService::Handler TestReleaseService::stalled(std::string prefix)
{
    return [prefix = std::move(prefix)](const httplib::Request&, httplib::Response& response) {
        // The server calls the provider again and again until it has written everything, which
        // never happens here; it stops calling when the server shuts down.
        response.set_chunked_content_provider("application/json", [prefix](size_t offset, httplib::DataSink& sink) {
            // An empty prefix skips this and goes straight to waiting.
            if (offset < prefix.size())
                return sink.write(prefix.data() + offset, prefix.size() - offset);
            // Returning true without writing keeps the answer open; the pause keeps the server's
            // thread from spinning meanwhile.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            return true;
        });
    };
}

TestReleaseService::Handler TestReleaseService::endless(std::string piece)
{
    return [piece = std::move(piece)](const httplib::Request&, httplib::Response& response) {
        // The offset is ignored, as each call sends the same piece. A failed write, once the
        // client has gone, returns false and ends the answer.
        response.set_chunked_content_provider("application/json",
            [piece](size_t, httplib::DataSink& sink) { return sink.write(piece.data(), piece.size()); });
    };
}

TestReleaseService::Handler TestReleaseService::redirect(std::string location, int status)
{
    return [location = std::move(location), status](
               const httplib::Request&, httplib::Response& response) { response.set_redirect(location, status); };
}

TestReleaseService::Handler TestReleaseService::archive(std::string content, const ArchiveFaults& faults)
{
    // Not static like the other factories: held answers wait on this service's own gate.
    return archiveHandler(std::move(content), faults, gate);
}

TestReleaseService::Handler TestReleaseService::sequence(std::vector<Handler> handlers)
{
    // Shared, because dispatch() copies the handler for each request; the copies must advance one
    // counter. With two handlers, requests one, two and three get indexes 0, 1 and 1.
    auto answered = std::make_shared<std::atomic<size_t>>(0);
    return [handlers = std::move(handlers), answered](const httplib::Request& request, httplib::Response& response) {
        handlers[std::min(answered->fetch_add(1), handlers.size() - 1)](request, response);
    };
}

void TestReleaseService::openGate() { gate->open(); }

void TestReleaseService::dispatch(const httplib::Request& request, httplib::Response& response)
{
    // A copy, so that it can run after the lock is released and stays valid if respond() replaces
    // the route. A stalled or held answer run under the lock would block respond(), requests() and
    // every other request.
    Handler handler;
    {
        std::lock_guard guard(lock);
        received.push_back({ request.method, request.path, queryOf(request.target), request.headers });
        const auto route = routes.find(request.path);
        if (route != routes.end())
            handler = route->second;
    }
    if (handler)
        handler(request, response);
    else
        response.status = 404;
}
