/*
 * Changes a release site in steps that can be taken back. The constructor locks the site folder;
 * the staging calls write temporary files beside their targets and note the folders and files they
 * make; commit() links the archive and renames the document into place. Until that rename succeeds
 * `committed` stays false, and the destructor uses the notes to remove what was made.
 * stageDocument() must come before commit(), while stageArchive() may be left out, since an empty
 * `archiveTemporary` skips the link.
 */
#include "tools/mirva-release/SiteTransaction.h"

#include "tools/common/BoundedFile.h"
#include "tools/common/ToolError.h"
#include "tools/mirva-release/Interruption.h"
#include "tools/release-protocol/ReleaseProtocol.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace {

// What an installer reads: more than any document the publisher writes, so that a foreign file is
// refused, not truncated.
constexpr size_t documentReadLimit = releaseProtocol::answerLimit;
constexpr mode_t servedFileMode = 0644;
constexpr mode_t servedFolderMode = 0755;
constexpr size_t copyBlockSize = 1024 * 1024;

bool sameBytes(const std::string& one, const std::string& other)
{
    std::ifstream first(one, std::ios::binary);
    std::ifstream second(other, std::ios::binary);
    if (!first || !second)
        return false;
    // With both ends given, std::equal also tells files of different length apart, even when one
    // is the beginning of the other.
    return std::equal(std::istreambuf_iterator<char>(first), std::istreambuf_iterator<char>(),
        std::istreambuf_iterator<char>(second), std::istreambuf_iterator<char>());
}

void writeAll(int file, const char* bytes, size_t size, const std::string& path)
{
    // write may take fewer bytes than asked: if 300 of 1000 go out, the next round offers the
    // remaining 700.
    while (size > 0) {
        const ssize_t written = write(file, bytes, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            throw systemError(path, "cannot write");
        bytes += written;
        size -= size_t(written);
    }
}

void copyInto(int file, const std::string& source, const std::string& path)
{
    std::ifstream input(source, std::ios::binary);
    if (!input)
        throw ToolError(source + ": cannot read");
    std::string block(copyBlockSize, '\0');
    while (input) {
        throwIfInterrupted();
        // The read that meets the end of the file comes up short and ends the loop, but gcount()
        // still tells how much arrived: 2.5 MiB is written as 1 MiB, 1 MiB and 0.5 MiB.
        input.read(block.data(), std::streamsize(block.size()));
        writeAll(file, block.data(), size_t(input.gcount()), path);
    }
    if (!input.eof())
        throw ToolError(source + ": cannot read");
}

} // namespace

SiteTransaction::SiteTransaction(std::string site)
    : site(std::move(site))
    , lock(open(this->site.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
{
    if (!lock.isOpen())
        throw systemError(this->site, "cannot open the site folder");
    // Tries again every 20 ms rather than blocking: a blocking flock would miss an ending signal
    // that came just before it began, and wait on for as long as the other publish runs.
    for (bool told = false; flock(lock.get(), LOCK_EX | LOCK_NB) != 0; told = true) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            throw systemError(this->site, "cannot lock the site folder");
        if (!told)
            std::fprintf(stderr, "mirva-release: %s: waiting until another command on the site ends\n", this->site.c_str());
        throwIfInterrupted();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

SiteTransaction::~SiteTransaction()
{
    if (!committed)
        undo();
}

std::string SiteTransaction::sitePath(const std::string& relativePath) const { return site + "/" + relativePath; }

std::string SiteTransaction::document() const
{
    const std::string path = sitePath(releaseProtocol::documentPath);
    struct stat status { };
    // Only a missing name counts as no document; lstat does not follow links, so a dangling one
    // goes on to the read.
    if (lstat(path.c_str(), &status) != 0 && errno == ENOENT)
        return {};
    return readBoundedFile(AT_FDCWD, path, documentReadLimit);
}

void SiteTransaction::makeFolders(const std::string& relativeFolder)
{
    std::string prefix;
    for (const auto& part : std::filesystem::path(relativeFolder)) {
        prefix += (prefix.empty() ? "" : "/") + part.string();
        const std::string path = sitePath(prefix);
        if (mkdir(path.c_str(), servedFolderMode) == 0) {
            // Noted before the chmod, so that undo() removes the folder even when chmod fails. The
            // chmod is needed because the umask cuts mkdir's mode: 0755 under umask 077 becomes
            // 0700.
            madeFolders.push_back(path);
            if (chmod(path.c_str(), servedFolderMode) != 0)
                throw systemError(path, "cannot make it readable");
            continue;
        }
        struct stat status { };
        // mkdir's errno is tested before stat can overwrite it. stat follows links, so a link to a
        // folder will do.
        if (errno != EEXIST || stat(path.c_str(), &status) != 0 || !S_ISDIR(status.st_mode))
            throw systemError(path, "cannot make the folder");
    }
}

// A new temporary file beside the final place of `relativePath`, holding `source`'s bytes or
// `bytes`, flushed to the disk and readable by the web server.
std::string SiteTransaction::stageFile(
    const std::string& relativePath, const std::string& source, const std::string& bytes)
{
    const std::filesystem::path final(sitePath(relativePath));
    makeFolders(std::filesystem::path(relativePath).parent_path().string());
    // For archives/a.zip the pattern is archives/.a.zip.XXXXXX, in the same folder because link
    // and rename cannot cross file systems.
    std::string temporary = (final.parent_path() / ("." + final.filename().string() + ".XXXXXX")).string();
    const FileDescriptor file(mkostemp(temporary.data(), O_CLOEXEC));
    if (!file.isOpen())
        throw systemError(final.parent_path().string(), "cannot write into the folder");
    stagedFiles.push_back(temporary);
    if (source.empty())
        writeAll(file.get(), bytes.data(), bytes.size(), temporary);
    else
        copyInto(file.get(), source, temporary);
    // mkostemp makes the file 0600, which other users cannot read. The fsync comes before commit()
    // so that the final name is not given to bytes still waiting to reach the disk.
    if (fchmod(file.get(), servedFileMode) != 0 || fsync(file.get()) != 0)
        throw systemError(temporary, "cannot write");
    return temporary;
}

void SiteTransaction::stageArchive(const std::string& archive, const std::string& relativePath)
{
    archiveFinal = sitePath(relativePath);
    struct stat status { };
    if (lstat(archiveFinal.c_str(), &status) == 0) {
        // Returning here leaves `archiveTemporary` empty, so commit() links nothing and undo()
        // does not touch the archive that was there before.
        if (S_ISREG(status.st_mode) && sameBytes(archive, archiveFinal))
            return;
        throw ToolError(archiveFinal + ": already exists with other content; a published archive is never replaced");
    }
    archiveTemporary = stageFile(relativePath, archive, {});
}

void SiteTransaction::stageDocument(const std::string& text) { documentTemporary = stageFile(releaseProtocol::documentPath, {}, text); }

void SiteTransaction::commit()
{
    if (!archiveTemporary.empty()) {
        // link, unlike rename, never replaces a file that appeared meanwhile.
        if (link(archiveTemporary.c_str(), archiveFinal.c_str()) != 0)
            throw systemError(archiveFinal, "cannot place the archive");
        // Set only once link has succeeded, so that undo() never removes a file that something
        // else put at that path.
        archivePlaced = true;
    }
    // The document goes last, so that it does not name the new archive before that archive is in
    // place.
    if (rename(documentTemporary.c_str(), sitePath(releaseProtocol::documentPath).c_str()) != 0)
        throw systemError(sitePath(releaseProtocol::documentPath), "cannot replace the release document");
    // From here on the destructor keeps the result. The archive's temporary name is now just a
    // second link to the placed file, and the document's went with the rename.
    committed = true;
    for (const std::string& file : stagedFiles)
        unlink(file.c_str());
}

void SiteTransaction::undo()
{
    for (const std::string& file : stagedFiles)
        unlink(file.c_str());
    if (archivePlaced)
        unlink(archiveFinal.c_str());
    // Innermost first, because rmdir removes only empty folders; one that has meanwhile gained
    // other files stays.
    for (auto folder = madeFolders.rbegin(); folder != madeFolders.rend(); ++folder)
        rmdir(folder->c_str());
}
