// The bundled demo release service: answers the installer's release query with one release for
// each processor channel and serves that release's archive over HTTPS on loopback, with byte
// ranges and at a modest pace so that the download's progress can be watched.
//
// Usage: mirva-demo-release-service PORT CERTIFICATE KEY ARCHIVE

#include "package/Sha256.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr const char* releasesPath = "/mir-webapps/dev/client/upgrade/releases";
constexpr const char* archivePath = "/archives/VelloaMIRVA.zip";
constexpr std::size_t paceChunk = 64 * 1024;
constexpr auto paceDelay = std::chrono::milliseconds(25);

std::string readFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("cannot read " + path);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

std::string sha256Hex(const std::string& data)
{
    Sha256 digest;
    digest.update(std::as_bytes(std::span(data)));
    return digest.finish().toStdString();
}

nlohmann::json releases(const std::string& base, const std::string& archive)
{
    const std::string hash = sha256Hex(archive);
    nlohmann::json data = nlohmann::json::array();
    for (const char* channel : { "stable-x64", "stable-arm64" })
        data.push_back({ { "productCode", "mirva" }, { "platform", "macos" }, { "channel", channel },
            { "versionName", MIRVA_DEMO_VERSION }, { "buildNumber", MIRVA_DEMO_BUILD },
            { "packageUrl", base + archivePath }, { "packageHash", sha256Hex(archive) },
            { "packageSize", archive.size() } });
    return { { "code", 200 }, { "data", data } };
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s PORT CERTIFICATE KEY ARCHIVE\n", argv[0]);
        return 2;
    }
    const int port = std::stoi(argv[1]);
    const std::string archive = readFile(argv[4]);
    const std::string answer = releases("https://127.0.0.1:" + std::to_string(port), archive).dump();

    httplib::SSLServer server(argv[2], argv[3]);
    server.Get(releasesPath, [&answer](const httplib::Request&, httplib::Response& response) {
        response.set_content(answer, "application/json");
    });
    server.Get(archivePath, [&archive](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(archive.size(), "application/zip",
            [&archive](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                std::this_thread::sleep_for(paceDelay);
                return sink.write(archive.data() + offset, std::min(length, paceChunk));
            });
    });
    std::printf("demo release service on https://127.0.0.1:%d\n", port);
    std::fflush(stdout);
    return server.listen("127.0.0.1", port) ? 0 : 1;
}
