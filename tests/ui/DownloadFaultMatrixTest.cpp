#include "tests/support/ArchiveFiles.h"
#include "tests/support/FakeTool.h"
#include "tests/support/InstallerProcess.h"
#include "tests/support/TestReleaseService.h"

#include <QDir>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <iostream>
#include <random>

namespace {

const std::string archiveRoute = "/cdn/MIRVA.zip";
constexpr int steps = 50;

// The faults a step draws from; `none` is the sound service of the last attempt.
enum class Fault { droppedConnection, noRangeSupport, serverError, corruptedByte, oversizeBody, killed, none };
constexpr size_t faultKinds = 6;

const char* nameOf(Fault fault)
{
    static const char* const names[]
        = { "dropped connection", "no range support", "5xx", "corrupted byte", "oversize body", "kill -9", "none" };
    return names[int(fault)];
}

// The seed of the run: MIRVA_FAULT_SEED replays a printed one, otherwise a fresh one.
std::uint64_t seedOfRun()
{
    if (const char* given = std::getenv("MIRVA_FAULT_SEED"))
        return std::strtoull(given, nullptr, 10);
    return std::random_device()();
}

// Attempts of the installer, as a process of its own, against a service that fails in one way
// each time at a random offset, or killed with -9 at a random moment; then one sound attempt.
// What must hold after every step is judged by the files in the cache folder and by curl.
class DownloadFaultMatrix : public testing::Test {
protected:
    DownloadFaultMatrix() { qputenv("XDG_CACHE_HOME", caches.path().toLocal8Bit()); }
    ~DownloadFaultMatrix() override { qunsetenv("XDG_CACHE_HOME"); }

    size_t offset(size_t below) { return std::uniform_int_distribution<size_t>(0, below - 1)(random); }

    TestReleaseService::Handler answerWith(TestReleaseService& service, Fault fault)
    {
        switch (fault) {
        case Fault::droppedConnection:
            return TestReleaseService::sequence(
                { service.archive(content, { .dropAfter = offset(content.size()) }), service.archive(content) });
        case Fault::noRangeSupport:
            return service.archive(content, { .ignoreRanges = true });
        case Fault::serverError:
            // Statuses that curl does not retry by itself, to keep each attempt short.
            return service.archive(content, { .errorStatus = offset(2) == 0 ? 501 : 505 });
        case Fault::corruptedByte:
            return service.archive(content, { .corruptByte = offset(content.size()) });
        case Fault::oversizeBody:
            return service.archive(patterned(content.size() + 1 + offset(content.size())));
        case Fault::killed:
            return service.archive(content, { .holdAfter = offset(content.size()) });
        case Fault::none:
            break;
        }
        return service.archive(content);
    }

    // One attempt against a service with `fault`; a killed one ends at a random moment.
    void attempt(Fault fault)
    {
        TestReleaseService service;
        service.announceRelease("2.4.1", 241, archiveRoute, content);
        service.respond(archiveRoute, answerWith(service, fault));

        InstallerProcess installer(service.baseURL(), curl);
        if (fault == Fault::killed) {
            QThread::msleep(offset(1500));
            installer.signal(SIGKILL);
            // An attempt with nothing left to fetch (a complete partial file) may end before.
            const int status = installer.waitForEnd(5000);
            EXPECT_TRUE(status == SIGKILL || status == 0) << "status " << status;
        } else {
            EXPECT_EQ(installer.waitForEnd(60000), 0);
        }
    }

    // What holds whatever happened: the archive is the verified one, a partial file holds only
    // the archive's first bytes and never more than all of them, and no curl is left running.
    void checkCacheFolder()
    {
        const qint64 archive = sizeOrAbsent(archivePath);
        if (archive >= 0) {
            EXPECT_EQ(contents(archivePath), content) << "an unverified file under the digest name";
        }
        const qint64 partial = sizeOrAbsent(archivePath + QStringLiteral(".partial"));
        if (partial >= 0) {
            EXPECT_LE(partial, qint64(content.size()));
            EXPECT_EQ(contents(archivePath + QStringLiteral(".partial")), content.substr(0, size_t(partial)))
                << "the partial file holds bytes that are not the archive's";
        }
        if (const pid_t tool = recordedCurl(tools.path())) {
            EXPECT_TRUE(waitForProcessEnd(tool, 1000)) << "curl outlived the installer";
        }
    }

    const std::uint64_t seed = seedOfRun();
    std::mt19937_64 random { seed };
    const std::string content = patterned(512 * 1024 + offset(1024 * 1024));
    QTemporaryDir caches;
    QTemporaryDir tools;
    const QString curl = pidRecordingCurl(tools.path());
    const QString archivePath = caches.filePath(
        QStringLiteral("com.velloa.MIRVAInstaller/") + QString::fromStdString(sha256Hex(content) + ".zip"));
};

TEST_F(DownloadFaultMatrix, EveryStepLeavesOnlyVerifiedArchivesAndTheLastAttemptPlacesIt)
{
    std::cout << "fault matrix seed " << seed << " (replay with MIRVA_FAULT_SEED=" << seed << ")" << std::endl;
    RecordProperty("seed", std::to_string(seed));
    for (int step = 0; step < steps; ++step) {
        const auto fault = Fault(offset(faultKinds));
        SCOPED_TRACE(testing::Message() << "seed " << seed << ", step " << step << ": " << nameOf(fault));
        attempt(fault);
        checkCacheFolder();
        if (HasFailure())
            return;
        // Each step must download again to meet its fault.
        QFile::remove(archivePath);
    }

    SCOPED_TRACE(testing::Message() << "seed " << seed << ", the last attempt");
    attempt(Fault::none);
    checkCacheFolder();
    EXPECT_EQ(contents(archivePath), content);
}

} // namespace
