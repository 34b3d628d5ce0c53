// Verifies one file as the installer does and reports the time it took and the process's peak
// resident memory before (idle) and after, so that verify-throughput.sh can set them against
// other tools. Usage: verify-benchmark FILE SIZE SHA256
#include "base/ErrorDescription.h"
#include "base/Runner.h"
#include "package/Verification.h"
#include "release/DesktopRelease.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <exception>

namespace {

long peakResidentKiB()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s FILE SIZE SHA256\n", argv[0]);
        return 2;
    }
    DesktopRelease release;
    release.packageSize = std::atoll(argv[2]);
    release.packageHash = QString::fromLatin1(argv[3]);
    const QString path = QString::fromLocal8Bit(argv[1]);
    Runner runner;

    const long idle = peakResidentKiB();
    const auto begun = std::chrono::steady_clock::now();
    try {
        verify(path, release, runner);
    } catch (...) {
        std::fprintf(stderr, "verify failed: %s\n", describeCurrentError().toLocal8Bit().constData());
        return 1;
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - begun;
    const long peak = peakResidentKiB();

    std::printf("idle_kib %ld\npeak_kib %ld\nseconds %.3f\nmib_per_second %.1f\n", idle, peak, elapsed.count(),
        double(release.packageSize) / 1048576 / elapsed.count());
    return 0;
}
