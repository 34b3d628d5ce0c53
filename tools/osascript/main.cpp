// osascript stand-in: runs `do shell script "…" [with administrator privileges]` given with -e.
// The command runs with /bin/sh -c; with administrator privileges, and unless this process is
// already root, through the authorization command fixed by the build (pkexec by default), which
// asks for an administrator's authorization. Exit status 0 when the command succeeded, 1 when it
// failed, the authorization was refused or dismissed, or the script has another form, 64 for
// other arguments.

#include "tools/common/ExitStatus.h"
#include "tools/osascript/DoShellScript.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::vector<std::string> commandWords(const DoShellScript& script)
{
    std::vector<std::string> words;
    if (script.withAdministratorPrivileges && geteuid() != 0)
        words.emplace_back(MIRVA_AUTHORIZATION_PATH);
    words.insert(words.end(), { "/bin/sh", "-c", script.command });
    return words;
}

// Runs `words` (an absolute path first) to its end; true when it exited with status 0.
bool runSucceeds(std::vector<std::string>& words)
{
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int error = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ);
    if (error != 0) {
        std::fprintf(stderr, "osascript: cannot run %s: %s\n", argv[0], std::strerror(error));
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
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
    std::vector<std::string> words = commandWords(*script);
    return runSucceeds(words) ? exitStatus::success : exitStatus::failure;
}
