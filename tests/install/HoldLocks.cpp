// hold-locks READY PATH...: takes an exclusive flock on each PATH (folders too) and, on each file
// it owns, a write lease, which makes another process's open wait for it to be let go; then
// creates READY and holds them all until it is killed. Exit status 1 when it cannot take one.

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 3) {
        fputs("usage: hold-locks READY PATH...\n", stderr);
        return 64;
    }
    // A lease that another open breaks is announced by SIGIO, whose default would end this holder.
    signal(SIGIO, SIG_IGN);
    for (int index = 2; index < argc; ++index) {
        const int held = open(argv[index], O_RDONLY | O_CLOEXEC);
        struct stat status { };
        if (held < 0 || flock(held, LOCK_EX | LOCK_NB) != 0 || fstat(held, &status) != 0) {
            perror(argv[index]);
            return 1;
        }
        if (S_ISREG(status.st_mode) && status.st_uid == geteuid() && fcntl(held, F_SETLEASE, F_WRLCK) != 0) {
            perror(argv[index]);
            return 1;
        }
    }
    const int ready = open(argv[1], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (ready < 0)
        return 1;
    close(ready);
    for (;;)
        pause();
}
