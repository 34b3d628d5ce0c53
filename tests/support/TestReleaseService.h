#pragma once

#include "tests/support/ArchiveFaults.h"

#include <QString>
#include <QtGlobal>

#include <httplib.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class TestCertificates;
class TransferGate;

// One request as the service received it.
struct RecordedRequest {
    std::string method;
    std::string path; // without the query
    std::string query; // the raw text after "?", empty when there is none
    httplib::Headers headers;
};

// An HTTPS server on 127.0.0.1 (a port the system picks) standing in for the release service and
// the archive host. Each path answers through the handler registered for it, every other path
// with 404. It records every request it receives. Routes may change while it runs; all members
// may be called from any thread. Handlers run on the server's own threads.
class TestReleaseService {
public:
    using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

    // Serves with the shared test certificates, which child processes such as curl trust.
    TestReleaseService();
    explicit TestReleaseService(const TestCertificates& certificates);
    ~TestReleaseService();

    TestReleaseService(const TestReleaseService&) = delete;
    TestReleaseService& operator=(const TestReleaseService&) = delete;

    // Where the installer asks for the releases, without the query.
    static inline const std::string releasesPath = "/mir-webapps/dev/client/upgrade/releases";

    // "https://127.0.0.1:" + port, without a trailing slash.
    QString baseURL() const;

    // Answers the release query with one release, `versionName` build `buildNumber`, whose archive
    // is `archive` at `route` on this service: packageUrl, packageHash and packageSize describe
    // it. Serving the archive is left to respond().
    void announceRelease(
        const std::string& versionName, qint64 buildNumber, const std::string& route, const std::string& archive);

    // GET requests for `path` (without the query) are answered by `handler` from now on.
    void respond(const std::string& path, Handler handler);

    // Every request so far, in the order of arrival.
    std::vector<RecordedRequest> requests() const;

    // Answers with `body` and a Content-Length.
    static Handler body(std::string content, int status = 200);

    // Answers 200 with `body` in chunks of at most `chunkSize` bytes, announcing no length.
    static Handler chunked(std::string content, size_t chunkSize = 16384);

    // Answers 200 and sends `prefix` chunked, then nothing more until the service stops: a client
    // waits for the rest until it gives up or is ended.
    static Handler stalled(std::string prefix = {});

    // Answers 200 with `piece` over and over, chunked and without a length, until the client
    // stops reading.
    static Handler endless(std::string piece);

    // Answers with a redirect to `location`.
    static Handler redirect(std::string location, int status = 302);

    // Serves `content` as a content network serves an archive, with byte ranges ("Range:
    // bytes=N-" gets 206 and the rest), and with the `faults` asked for. Answers held by
    // ArchiveFaults::holdAfter wait until openGate().
    Handler archive(std::string content, const ArchiveFaults& faults = {});

    // The n-th request gets the n-th handler; the last one answers every request after that.
    static Handler sequence(std::vector<Handler> handlers);

    // Lets every held archive answer go on, now and from now on.
    void openGate();

private:
    void dispatch(const httplib::Request& request, httplib::Response& response);

    const std::shared_ptr<TransferGate> gate;
    httplib::SSLServer server;
    int port = -1;
    std::thread listener;

    mutable std::mutex lock; // guards `routes` and `received`
    std::map<std::string, Handler> routes;
    std::vector<RecordedRequest> received;
};
