// A library that tests preload into mirva-release to reach the moments between its steps: with
// PUBLISH_FAULT="ACTION FUNCTION N" in the environment, the Nth call of FUNCTION (flock, mkdtemp,
// fork, fsync, link or rename) first sends the process SIGTERM (ACTION "signal") and then
// does its work, or fails with EIO without doing it (ACTION "fail"). It takes PUBLISH_FAULT and
// itself out of the environment, so that the tools that mirva-release starts run unchanged.

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Plain arrays: filled by the constructor below, which may run before any other initialisation
// of this library.
char action[16];
char function[32];
int faultyCall;
int calls;

__attribute__((constructor)) void readFault()
{
    const char* text = std::getenv("PUBLISH_FAULT");
    if (!text || std::sscanf(text, "%15s %31s %d", action, function, &faultyCall) != 3)
        function[0] = '\0';
    unsetenv("PUBLISH_FAULT");
    unsetenv("LD_PRELOAD");
}

// Whether this call of `function` is to fail; sends SIGTERM first when it is to be signalled.
bool failsNow(const char* name)
{
    if (std::strcmp(function, name) != 0 || ++calls != faultyCall)
        return false;
    if (std::strcmp(action, "fail") == 0) {
        errno = EIO;
        return true;
    }
    kill(getpid(), SIGTERM);
    return false;
}

template <typename Function> Function* next(const char* name)
{
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int flock(int file, int operation) { return failsNow("flock") ? -1 : next<int(int, int)>("flock")(file, operation); }

char* mkdtemp(char* pattern) { return failsNow("mkdtemp") ? nullptr : next<char*(char*)>("mkdtemp")(pattern); }

pid_t fork() { return failsNow("fork") ? -1 : next<pid_t()>("fork")(); }

int fsync(int file) { return failsNow("fsync") ? -1 : next<int(int)>("fsync")(file); }

int link(const char* from, const char* to)
{
    return failsNow("link") ? -1 : next<int(const char*, const char*)>("link")(from, to);
}

int rename(const char* from, const char* to)
{
    return failsNow("rename") ? -1 : next<int(const char*, const char*)>("rename")(from, to);
}
}
