/*
 * Writes a freshly generated Ed25519 key pair into a folder and reads a private key back from a
 * PEM file. Writing works through one descriptor of the folder: both names are probed, the pair is
 * generated, then the private file is created and after it the public one, each synced to the
 * disk. When a creation fails with a ToolError, the files made so far are unlinked before the
 * error goes on.
 */
#include "tools/mirva-release/KeyPairFiles.h"

#include "tools/common/BoundedFile.h"
#include "tools/common/FileDescriptor.h"
#include "tools/common/ToolError.h"
#include "tools/signature/Ed25519Key.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

namespace {

constexpr mode_t privateFolderMode = 0700;
constexpr mode_t privateFileMode = 0600;
constexpr mode_t publicFileMode = 0644;
// Far more than the 119 bytes of an Ed25519 private key in PEM.
constexpr size_t privateKeyFileLimit = 16 * 1024;

// Creates `name` in `folder`, which must not exist yet (not even as a link), with exactly `mode`
// whatever the umask, and writes `bytes` to the disk.
void createFile(int folder, const std::string& path, const char* name, std::string_view bytes, mode_t mode)
{
    // O_EXCL refuses a taken name in the same step that creates the file, so one that appears
    // after the check in write() is not overwritten either.
    const FileDescriptor file(openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
    if (!file.isOpen())
        throw systemError(path, errno == EEXIST ? "already exists; a key is never replaced" : "cannot create it");
    // The try starts after the open has succeeded, so a name that was already taken is not
    // unlinked.
    try {
        // The umask narrows the mode given to openat: under 077 the public file's 0644 would come
        // out as 0600.
        if (fchmod(file.get(), mode) != 0)
            throw systemError(path, "cannot set its mode");
        // A write may take only some of the bytes, so each round drops what was written and offers
        // the rest.
        while (!bytes.empty()) {
            const ssize_t written = ::write(file.get(), bytes.data(), bytes.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                throw systemError(path, "cannot write it");
            bytes.remove_prefix(size_t(written));
        }
        if (fsync(file.get()) != 0)
            throw systemError(path, "cannot write it");
    } catch (const ToolError&) {
        unlinkat(folder, name, 0);
        throw;
    }
}

} // namespace

void KeyPairFiles::write(const std::string& folder)
{
    // A folder that is already there keeps its own mode; if the name is no folder, O_DIRECTORY
    // makes the open below fail.
    if (mkdir(folder.c_str(), privateFolderMode) != 0 && errno != EEXIST)
        throw systemError(folder, "cannot make the folder");
    const FileDescriptor directory(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!directory.isOpen())
        throw systemError(folder, "cannot open the folder");
    const std::string privatePath = folder + "/" + privateName;
    const std::string publicPath = folder + "/" + publicName;
    // Both names are checked before either file is written, so that a refusal writes nothing.
    struct stat status { };
    for (const auto& [name, path] : { std::pair { privateName, &privatePath }, std::pair { publicName, &publicPath } })
        if (fstatat(directory.get(), name, &status, AT_SYMLINK_NOFOLLOW) == 0)
            throw ToolError(*path + ": already exists; a key is never replaced");

    const Ed25519Key key = Ed25519Key::generate();
    createFile(directory.get(), privatePath, privateName, key.privatePem(), privateFileMode);
    // A private key left without its public half would also make the next run refuse the folder as
    // taken.
    try {
        createFile(directory.get(), publicPath, publicName, key.publicPem(), publicFileMode);
    } catch (const ToolError&) {
        unlinkat(directory.get(), privateName, 0);
        throw;
    }
}

Ed25519Key KeyPairFiles::readPrivate(const std::string& path)
{
    // Read outside the try, so that a file that cannot be read keeps its own error and is not
    // reported as a malformed key.
    const std::string pem = readBoundedFile(AT_FDCWD, path, privateKeyFileLimit);
    try {
        return Ed25519Key::fromPrivatePem(pem);
    } catch (const ToolError&) {
        throw ToolError(path + ": not a PEM Ed25519 private key (make one with: openssl genpkey -algorithm ed25519)");
    }
}
