// mirva-release: publishes a release of MIRVA into a static release site.
//   mirva-release --key KEY.pem --version VERSION --build NUMBER --channel CHANNEL [--channel CHANNEL]...
//                 --base-url https://HOST[:PORT] [--identifier ID] [--allow-rollback] [--allow-replace]
//                 [--dry-run [--trust-store DIR]] [--record-key RECORDKEY.pem [--valid-days D]] APP SITE
//   mirva-release --refresh --record-key RECORDKEY.pem [--valid-days D] SITE
// A refresh signs the records of SITE's document anew and publishes nothing.
// Prints the records it wrote as JSON, and on standard error what it did on purpose that it
// refuses by default. Ended by SIGINT, SIGTERM or SIGHUP before it puts the release in place, it
// leaves SITE as it was, removes its work folder and ends by that signal. Exit status 1 when the
// publish is refused or fails (SITE is then as it was), 64 on a usage error.
// Its other commands (check, list, withdraw, prune, keygen) are in SiteCommands.h.

#include "tools/common/ExitStatus.h"
#include "tools/mirva-release/ChildTool.h"
#include "tools/mirva-release/Interruption.h"
#include "tools/mirva-release/PublishRequest.h"
#include "tools/mirva-release/RecordSigner.h"
#include "tools/mirva-release/ReleasePublisher.h"
#include "tools/mirva-release/SiteCommands.h"
#include "tools/mirva-release/SiteMaintenance.h"

#include <cstdio>
#include <span>

int main(int argc, char** argv)
{
    if (argc > 1 && isSiteCommand(argv[1]))
        return runSiteCommand(std::span<const char* const>(argv + 1, size_t(argc - 1)));
    std::optional<PublishRequest> request;
    try {
        request = parsePublishArguments(std::span<const char* const>(argv + 1, size_t(argc - 1)));
    } catch (const UsageError& error) {
        std::fprintf(stderr, "mirva-release: %s\n%s", error.what(), publishUsage.c_str());
        return exitStatus::usage;
    }
    if (!request) {
        std::fputs(publishUsage.c_str(), stdout);
        return exitStatus::success;
    }
    noteEndingSignals();
    try {
        if (request->refresh) {
            const RecordSigner signer(request->recordKeyPath, request->validDays);
            std::puts(refreshRecords(request->site, signer).dump(2).c_str());
            return exitStatus::success;
        }
        const PublishOutcome outcome = publishRelease(*request, toolsFolder());
        for (const std::string& note : outcome.notes)
            std::fprintf(stderr, "mirva-release: %s\n", note.c_str());
        std::puts(outcome.records.dump(2).c_str());
        return exitStatus::success;
    } catch (const Interrupted& ended) {
        std::fprintf(stderr, "mirva-release: %s before the %s; the site is as it was\n", ended.what(),
            request->refresh ? "records were signed anew" : "release was published");
        endBySignal(ended.signal);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "mirva-release: %s\n", error.what());
        return exitStatus::failure;
    }
}
