// exchange-names FOLDER A B [READY]: exchanges the names A and B in FOLDER in one rename, as a user
// who swaps their staging folder for a link would. With READY it creates that file once it has
// started and then keeps exchanging them until it is killed.

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 5) {
        fputs("usage: exchange-names FOLDER A B [READY]\n", stderr);
        return 64;
    }
    const int folder = open(argv[1], O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        perror(argv[1]);
        return 1;
    }
    if (argc == 4) {
        if (renameat2(folder, argv[2], folder, argv[3], RENAME_EXCHANGE) == 0)
            return 0;
        perror("renameat2");
        return 1;
    }
    const int ready = open(argv[4], O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (ready < 0)
        return 1;
    close(ready);
    for (;;)
        renameat2(folder, argv[2], folder, argv[3], RENAME_EXCHANGE);
}
