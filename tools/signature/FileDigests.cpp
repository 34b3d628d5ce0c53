#include "tools/signature/FileDigests.h"

#include "tools/common/FileDescriptor.h"
#include "tools/common/ToolError.h"

#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr size_t bufferSize = 256 * 1024;
constexpr unsigned maxThreads = 8;

struct FreeContext {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::string hexadecimal(const unsigned char* bytes, unsigned length)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    text.reserve(length * 2);
    for (unsigned index = 0; index < length; ++index) {
        text.push_back(digits[bytes[index] >> 4]);
        text.push_back(digits[bytes[index] & 0xf]);
    }
    return text;
}

// Opens the file the scan saw at `entry.path`: the same device and inode, so that a path changed
// meanwhile (a folder swapped for a link) is noticed rather than followed.
FileDescriptor openScannedFile(int bundle, const BundleEntry& entry)
{
    FileDescriptor file(openat(bundle, entry.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat status { };
    if (!file.isOpen() || fstat(file.get(), &status) != 0)
        throw ToolError(entry.path + ": cannot open");
    if (!S_ISREG(status.st_mode) || status.st_dev != entry.device || status.st_ino != entry.inode)
        throw ToolError(entry.path + ": changed while checked");
    return file;
}

std::string fileDigest(int bundle, const BundleEntry& entry, EVP_MD_CTX* context, std::byte* buffer)
{
    const FileDescriptor file = openScannedFile(bundle, entry);
    if (EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1)
        throw ToolError("OpenSSL SHA-256 failed");
    for (;;) {
        const ssize_t count = read(file.get(), buffer, bufferSize);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw ToolError(entry.path + ": cannot read");
        if (count == 0)
            break;
        if (EVP_DigestUpdate(context, buffer, size_t(count)) != 1)
            throw ToolError("OpenSSL SHA-256 failed");
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    if (EVP_DigestFinal_ex(context, digest, &length) != 1)
        throw ToolError("OpenSSL SHA-256 failed");
    return hexadecimal(digest, length);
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
        std::unique_ptr<EVP_MD_CTX, FreeContext> context(EVP_MD_CTX_new());
        const auto buffer = std::make_unique<std::byte[]>(bufferSize);
        try {
            if (!context)
                throw std::bad_alloc();
            for (size_t index = next++; index < files.size() && !failed; index = next++)
                files[index]->digest = fileDigest(bundle, *files[index], context.get(), buffer.get());
        } catch (const std::exception& error) {
            const std::lock_guard guard(lock);
            if (!failure)
                failure = error.what();
            failed = true;
        }
    }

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
    std::vector<BundleEntry*> files;
    for (BundleEntry& entry : entries) {
        if (entry.kind == EntryKind::File)
            files.push_back(&entry);
    }
    DigestWork work(bundle, std::move(files));
    const unsigned threadCount
        = unsigned(std::min<size_t>({ std::max(1u, std::thread::hardware_concurrency()), maxThreads, work.count() }));
    std::vector<std::jthread> threads;
    for (unsigned index = 1; index < threadCount; ++index)
        threads.emplace_back([&work] { work.run(); });
    work.run();
    threads.clear();
    work.rethrow();
}
