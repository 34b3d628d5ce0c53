// Answers needsAdministrator(DESTINATION, TARGET) as the user it runs as: prints "yes" or "no".
// The test runs it as an unprivileged user, since every path is writable for root.

#include "install/Administrator.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 64;
    const bool answer = needsAdministrator(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]));
    std::puts(answer ? "yes" : "no");
    return 0;
}
