// The bundled demo release service: answers the installer's release query with the demo releases
// it is given, for each processor channel, and serves their archives over HTTPS on loopback, with
// byte ranges and at a modest pace so that each phase of an attempt can be watched. The installer
// picks the highest build number, so offering a newer release next to an installed one shows an
// upgrade in place.
//
// Usage: mirva-demo-release-service PORT CERTIFICATE KEY VERSION BUILD ARCHIVE [VERSION BUILD ARCHIVE]...

#include "package/Sha256.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* releasesPath = "/mir-webapps/dev/client/upgrade/releases";
constexpr std::size_t paceChunk = 64 * 1024;
constexpr auto paceDelay = std::chrono::milliseconds(25);
constexpr auto answerDelay = std::chrono::milliseconds(800);
constexpr int argumentsPerRelease = 3;

struct DemoRelease {
    std::string versionName;
    std::int64_t buildNumber;
    std::string archive;

    std::string archivePath() const { return "/archives/" + std::to_string(buildNumber) + "/VelloaMIRVA.zip"; }
};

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

nlohmann::json answer(const std::string& base, const std::vector<DemoRelease>& releases)
{
    nlohmann::json data = nlohmann::json::array();
    for (const DemoRelease& release : releases) {
        const std::string hash = sha256Hex(release.archive);
        for (const char* channel : { "stable-x64", "stable-arm64" })
            data.push_back({ { "productCode", "mirva" }, { "platform", "macos" }, { "channel", channel },
                { "versionName", release.versionName }, { "buildNumber", release.buildNumber },
                { "packageUrl", base + release.archivePath() }, { "packageHash", hash },
                { "packageSize", release.archive.size() } });
    }
    return { { "code", 200 }, { "data", data } };
}

void serveArchive(httplib::SSLServer& server, const DemoRelease& release)
{
    server.Get(release.archivePath(), [&release](const httplib::Request&, httplib::Response& response) {
        response.set_content_provider(release.archive.size(), "application/zip",
            [&release](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                std::this_thread::sleep_for(paceDelay);
                return sink.write(release.archive.data() + offset, std::min(length, paceChunk));
            });
    });
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 + argumentsPerRelease || (argc - 4) % argumentsPerRelease != 0) {
        std::fprintf(
            stderr, "usage: %s PORT CERTIFICATE KEY VERSION BUILD ARCHIVE [VERSION BUILD ARCHIVE]...\n", argv[0]);
        return 2;
    }
    const int port = std::stoi(argv[1]);
    // Filled before any handler takes a reference to a release.
    std::vector<DemoRelease> releases;
    for (int index = 4; index < argc; index += argumentsPerRelease)
        releases.push_back({ argv[index], std::stoll(argv[index + 1]), readFile(argv[index + 2]) });
    const std::string body = answer("https://127.0.0.1:" + std::to_string(port), releases).dump();

    httplib::SSLServer server(argv[2], argv[3]);
    server.Get(releasesPath, [&body](const httplib::Request&, httplib::Response& response) {
        std::this_thread::sleep_for(answerDelay);
        response.set_content(body, "application/json");
    });
    for (const DemoRelease& release : releases)
        serveArchive(server, release);
    std::printf("demo release service on https://127.0.0.1:%d\n", port);
    std::fflush(stdout);
    return server.listen("127.0.0.1", port) ? 0 : 1;
}
