/*
 * Hashes the files of a scanned bundle on several threads. computeDigests collects pointers to the
 * file entries, then the calling thread and its helpers run the same loop on one shared
 * DigestWork, which hands out files by an atomic counter and writes each digest into its entry.
 * The first failure is kept as text, stops the others before their next file, and is thrown once
 * the helpers are joined.
 */
#include "tools/signature/FileDigests.h"

#include "tools/common/FileDescriptor.h"
#include "tools/common/Sha256Digest.h"
#include "tools/common/ToolError.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Each thread has one such buffer, so eight threads use 2 MiB together.
constexpr size_t bufferSize = 256 * 1024;
constexpr unsigned maxThreads = 8;

// Opens the file the scan saw at `entry.path`: the same device and inode, so that a path changed
// meanwhile (a folder swapped for a link) is noticed rather than followed.
FileDescriptor openScannedFile(int bundle, const BundleEntry& entry)
{
    // O_NOFOLLOW covers just the last part of the path; a link swapped in for a folder above it is
    // caught by the device and inode check. O_NONBLOCK keeps the open from hanging on a FIFO put
    // in the file's place, which S_ISREG then refuses.
    FileDescriptor file(openat(bundle, entry.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat status { };
    if (!file.isOpen() || fstat(file.get(), &status) != 0)
        throw ToolError(entry.path + ": cannot open");
    if (!S_ISREG(status.st_mode) || status.st_dev != entry.device || status.st_ino != entry.inode)
        throw ToolError(entry.path + ": changed while checked");
    return file;
}

std::string fileDigest(int bundle, const BundleEntry& entry, std::byte* buffer)
{
    const FileDescriptor file = openScannedFile(bundle, entry);
    Sha256Digest digest(linkedSha256Functions());
    for (;;) {
        const ssize_t count = read(file.get(), buffer, bufferSize);
        // A signal arrived before any data was read; nothing is lost by asking again.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw ToolError(entry.path + ": cannot read");
        if (count == 0)
            break;
        digest.update(std::span(buffer, size_t(count)));
    }
    return digest.finish();
}

// The files to hash, shared by the threads: each takes the next one until none is left or one
// of them has failed.
class DigestWork {
public:
    DigestWork(int bundle, std::vector<BundleEntry*> files)
        : bundle(bundle)
        , files(std::move(files))
    {
    }

    void run()
    {
        const auto buffer = std::make_unique<std::byte[]>(bufferSize);
        try {
            // `next++` gives each index to one thread, so digests need no lock. Each thread stops
            // on a claim past the end: with 3 files and 2 threads `next` finishes at 5.
            for (size_t index = next++; index < files.size() && !failed; index = next++)
                files[index]->digest = fileDigest(bundle, *files[index], buffer.get());
        } catch (const std::exception& error) {
            const std::lock_guard guard(lock);
            if (!failure)
                failure = error.what();
            failed = true;
        }
    }

    // Reads `failure` without the lock, so call it only after the other threads have been joined.
    void rethrow() const
    {
        if (failure)
            throw ToolError(*failure);
    }

    size_t count() const { return files.size(); }

private:
    const int bundle;
    const std::vector<BundleEntry*> files;
    std::atomic<size_t> next = 0;
    std::atomic<bool> failed = false;
    std::mutex lock; // guards `failure`
    std::optional<std::string> failure;
};

} // namespace

void computeDigests(int bundle, std::vector<BundleEntry>& entries)
{
    // These point into `entries`, which must not grow or be reordered until the threads are done.
    std::vector<BundleEntry*> files;
    for (BundleEntry& entry : entries) {
        if (entry.kind == EntryKind::File)
            files.push_back(&entry);
    }
    DigestWork work(bundle, std::move(files));
    // hardware_concurrency() may return 0 when it does not know, hence the 1. Twelve cores and 3
    // files give 3 threads; no files give 0, and run() below returns without hashing.
    const unsigned threadCount
        = unsigned(std::min<size_t>({ std::max(1u, std::thread::hardware_concurrency()), maxThreads, work.count() }));
    std::vector<std::jthread> threads;
    // Counting starts at 1 because the calling thread takes a share itself.
    for (unsigned index = 1; index < threadCount; ++index)
        threads.emplace_back([&work] { work.run(); });
    work.run();
    // Destroying a jthread joins it. This must come before rethrow(), and before the caller reads
    // the digests.
    threads.clear();
    work.rethrow();
}
