// osascript stand-in: runs `do shell script "…" [with administrator privileges]` given with -e.
// The command runs with /bin/sh -c; with administrator privileges, and unless this process is
// already root, through the authorization command fixed by the build (pkexec by default), which
// asks for an administrator's authorization. Exit status 0 when the command succeeded, 1 when it
// failed, the authorization was refused or dismissed, or the script has another form, 64 for
// other arguments.

#include "tools/common/ChildProcess.h"
#include "tools/common/ExitStatus.h"
#include "tools/osascript/DoShellScript.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <system_error>
#include <vector>

namespace {

std::vector<std::string> commandWords(const DoShellScript& script)
{
    std::vector<std::string> words;
    if (script.withAdministratorPrivileges && geteuid() != 0)
        words.emplace_back(MIRVA_AUTHORIZATION_PATH);
    words.insert(words.end(), { "/bin/sh", "-c", script.command });
    return words;
}

// Runs `words` (an absolute path first) to its end, its standard streams osascript's own; true
// when it exited with status 0.
bool runSucceeds(const std::vector<std::string>& words)
{
    try {
        const Termination end = ChildProcess::start(words).wait();
        return !end.bySignal && end.number == 0;
    } catch (const std::system_error& error) {
        std::fprintf(
            stderr, "osascript: cannot run %s: %s\n", words.front().c_str(), std::strerror(error.code().value()));
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "-e") != 0) {
        std::fputs("usage: osascript -e 'do shell script \"COMMAND\" [with administrator privileges]'\n", stderr);
        return exitStatus::usage;
    }
    const std::optional<DoShellScript> script = DoShellScript::parse(argv[2]);
    if (!script) {
        std::fputs("osascript: only do shell script \"…\" [with administrator privileges] is supported\n", stderr);
        return exitStatus::failure;
    }
    return runSucceeds(commandWords(*script)) ? exitStatus::success : exitStatus::failure;
}
