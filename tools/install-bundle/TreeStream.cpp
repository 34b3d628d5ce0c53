/*
 * Turns a folder tree into a flat stream of records and builds it again at the other end. sendTree
 * walks depth first and writes through RecordWriter; receiveTree reads through RecordReader and
 * drives TreeWriter, whose stack of open folders mirrors the sender's recursion. A folder record
 * opens a level, an up record closes it, and an end record shows that the stream is whole. Numbers
 * travel as raw bytes, so both ends must share one byte order. The receiver checks names, lengths,
 * kinds and totals itself.
 */
#include "tools/install-bundle/TreeStream.h"

#include "tools/common/DirectoryListing.h"
#include "tools/common/EntryLimit.h"
#include "tools/common/FileDescriptor.h"
#include "tools/common/ToolError.h"
#include "tools/install-bundle/StopRequest.h"
#include "tools/install-bundle/SystemCalls.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <vector>

namespace {

constexpr size_t chunkSize = 64 * 1024;
// What an entry takes on disk beside its data, roughly, so that a million empty files count too.
constexpr unsigned long long entryOverhead = 4096;
constexpr mode_t keptModeBits = 0755;
// The limit for names and link targets alike; sendLink and RecordReader::text both hold to it.
constexpr size_t maxTextSize = PATH_MAX;

// Collects records into chunks, so that a tree of small files is not a write per field.
class RecordWriter {
public:
    explicit RecordWriter(int out)
        : out(out)
    {
    }

    // Bytes may straddle chunks: with 65000 in the buffer and 1000 to put, 536 fill the chunk,
    // which is written, and 464 start the next. What is left over waits for flush(), which no
    // destructor calls.
    void put(const void* bytes, size_t size)
    {
        const auto* next = static_cast<const char*>(bytes);
        while (size > 0) {
            const size_t taken = std::min(size, chunkSize - buffer.size());
            buffer.insert(buffer.end(), next, next + taken);
            next += taken;
            size -= taken;
            if (buffer.size() == chunkSize)
                flush();
        }
    }
    void kind(char value) { put(&value, 1); }
    void number(uint32_t value) { put(&value, sizeof value); }
    void size(uint64_t value) { put(&value, sizeof value); }
    // The length goes first and no terminator follows: "ab" takes 4 + 2 bytes.
    void text(const std::string& value)
    {
        number(uint32_t(value.size()));
        put(value.data(), value.size());
    }
    void flush()
    {
        writeAll(out, buffer.data(), buffer.size());
        buffer.clear();
    }

private:
    int out;
    std::vector<char> buffer;
};

// Declared early because sendEntry and sendEntries call each other.
void sendEntries(RecordWriter& out, int folder, uid_t owner);

// Sends the file's `size` bytes, exactly: one that shrinks meanwhile is refused.
void sendFileBytes(RecordWriter& out, int file, uint64_t size)
{
    std::array<char, chunkSize> bytes;
    while (size > 0) {
        // The size is already in the stream, so a file that grows meanwhile is cut at that size.
        const size_t wanted = size_t(std::min<uint64_t>(size, bytes.size()));
        readExactly(file, bytes.data(), wanted);
        out.put(bytes.data(), wanted);
        size -= wanted;
    }
}

void sendLink(RecordWriter& out, int folder, const std::string& name)
{
    // One byte more than the limit, because readlinkat cuts a long target without an error: a
    // result of maxTextSize + 1 shows that it was too long.
    std::array<char, maxTextSize + 1> target;
    const ssize_t length = readlinkat(folder, name.c_str(), target.data(), target.size());
    if (length < 0)
        throwSystemError("cannot read the link " + name);
    if (length == 0 || size_t(length) > maxTextSize)
        throw ToolError("the link " + name + " has no target of a usable length");
    out.kind(treeStream::link);
    out.text(name);
    out.text(std::string(target.data(), size_t(length)));
}

// One entry: its kind is taken from the name's status and must be the same on the descriptor
// opened next, which is what is read; O_NONBLOCK, so that a lease another holds refuses at once
// instead of stopping the reader. Every entry must be the bundle's owner's, as unpacking made it.
void sendEntry(RecordWriter& out, int folder, const std::string& name, uid_t owner)
{
    struct stat named { };
    if (!statusIn(folder, name, named))
        throw ToolError(name + " went away while it was read");
    if (named.st_uid != owner)
        throw ToolError(name + " is not the bundle owner's");
    if (S_ISLNK(named.st_mode))
        return sendLink(out, folder, name);
    if (!S_ISDIR(named.st_mode) && !S_ISREG(named.st_mode))
        throw ToolError("the bundle holds special files");
    const FileDescriptor opened = openIn(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
    const struct stat status = statusOf(opened.get());
    // Device and inode identify the file, so this catches a name that was given to another file
    // between the status call and the opening.
    if (status.st_dev != named.st_dev || status.st_ino != named.st_ino
        || (status.st_mode & S_IFMT) != (named.st_mode & S_IFMT))
        throw ToolError(name + " changed while it was read");
    // receiveTree reads the fields in this order: kind, mode, name, then either the entries up to
    // the up record or the size and the data.
    out.kind(S_ISDIR(status.st_mode) ? treeStream::folder : treeStream::file);
    out.number(status.st_mode & 07777);
    out.text(name);
    if (S_ISDIR(status.st_mode)) {
        sendEntries(out, opened.get(), owner);
        out.kind(treeStream::up);
    } else {
        out.size(uint64_t(status.st_size));
        sendFileBytes(out, opened.get(), uint64_t(status.st_size));
    }
}

void sendEntries(RecordWriter& out, int folder, uid_t owner)
{
    const DirectoryListing listing = listFolder(folder);
    if (!listing)
        throwSystemError("cannot list a folder of the bundle");
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart.
        // It is cleared in each round because sendEntry may have left a value in it.
        errno = 0;
        const dirent* entry = readdir(listing.get());
        if (!entry)
            break;
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            sendEntry(out, folder, name, owner);
    }
    if (errno != 0)
        throwSystemError("cannot list a folder of the bundle");
}

// Takes records from a pipe in chunks.
class RecordReader {
public:
    explicit RecordReader(int in)
        : in(in)
    {
    }

    // Gives exactly `size` bytes, over as many refills as that takes, or throws when the stream
    // ends first.
    void take(void* bytes, size_t size)
    {
        auto* next = static_cast<char*>(bytes);
        while (size > 0) {
            if (position == length)
                refill();
            const size_t taken = std::min(size, length - position);
            std::copy_n(buffer.data() + position, taken, next);
            position += taken;
            next += taken;
            size -= taken;
        }
    }
    char kind()
    {
        char value = 0;
        take(&value, 1);
        return value;
    }
    uint32_t number()
    {
        uint32_t value = 0;
        take(&value, sizeof value);
        return value;
    }
    uint64_t size()
    {
        uint64_t value = 0;
        take(&value, sizeof value);
        return value;
    }
    std::string text()
    {
        const uint32_t size = number();
        // Checked before the string is made, so a bad length cannot ask for up to 4 GiB.
        if (size > maxTextSize)
            throw ToolError("the bundle's stream holds a name or text too long");
        std::string value(size, '\0');
        take(value.data(), size);
        return value;
    }
    // Passes file data from the buffer straight to `out`, so a large file needs no more memory
    // than one chunk.
    void copyTo(int out, uint64_t size)
    {
        while (size > 0) {
            if (position == length)
                refill();
            const size_t taken = size_t(std::min<uint64_t>(size, length - position));
            writeAll(out, buffer.data() + position, taken);
            position += taken;
            size -= taken;
        }
    }

private:
    // Overwrites the buffer, so it may be called only when `position` has reached `length`. A
    // short read is fine, as `length` records what came.
    void refill()
    {
        for (;;) {
            const ssize_t count = read(in, buffer.data(), buffer.size());
            if (count > 0) {
                position = 0;
                length = size_t(count);
                return;
            }
            if (count == 0)
                throw ToolError("the bundle's stream ended early");
            if (errno != EINTR)
                throwSystemError("cannot read the bundle's stream");
            throwIfStopRequested();
        }
    }

    int in;
    std::array<char, chunkSize> buffer;
    size_t position = 0;
    size_t length = 0;
};

// The name must be a single path component: a slash or ".." would lead out of the current folder,
// and a NUL would cut the name short in c_str(). The explicit length 2 makes the NUL part of the
// characters searched for.
std::string entryName(RecordReader& in)
{
    std::string name = in.text();
    if (name.empty() || name.size() > NAME_MAX || name == "." || name == ".."
        || name.find_first_of(std::string_view("/\0", 2)) != std::string::npos)
        throw ToolError("the bundle's stream holds an entry name that is not one");
    return name;
}

// Builds the tree under one folder of the writer's, keeping count of what it takes.
class TreeWriter {
public:
    TreeWriter(const TreeBounds& bounds, const std::function<void()>& afterEntry)
        : bounds(bounds)
        , afterEntry(afterEntry)
    {
    }

    void folder(int parent, const std::string& name, mode_t mode)
    {
        // The stack's size is the new folder's depth: with a bound of 2, the top folder and one
        // level below it fit, and a folder inside that is refused.
        if (folders.size() >= bounds.depth)
            throw ToolError("the bundle's folders lie more than " + std::to_string(bounds.depth) + " deep");
        charge(0);
        // Made with mode 0700 so that entries can be written even into a folder that ends up
        // read-only; up() sets the mode from the stream.
        if (mkdirat(parent, name.c_str(), 0700) != 0)
            throwSystemError("cannot create the folder " + name);
        folders.push_back({ openIn(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW), mode });
        afterEntry();
    }

    void file(RecordReader& in, const std::string& name, mode_t mode, uint64_t size)
    {
        charge(size);
        // O_EXCL refuses a name that the stream has already used in this folder.
        const FileDescriptor out = openIn(current(), name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW);
        in.copyTo(out.get(), size);
        // Set after the data and on the descriptor, so the umask has no say in it.
        if (fchmod(out.get(), mode & keptModeBits) != 0)
            throwSystemError("cannot set the mode of " + name);
        afterEntry();
    }

    void link(const std::string& name, const std::string& target)
    {
        charge(0);
        // A NUL inside the target would make c_str() end early and create a different link.
        if (target.empty() || target.find('\0') != std::string::npos)
            throw ToolError("the bundle's stream holds a link target that is not one");
        if (symlinkat(target.c_str(), current(), name.c_str()) != 0)
            throwSystemError("cannot create the link " + name);
        afterEntry();
    }

    // Ends the current folder, giving it its mode now that nothing more is written into it.
    void up()
    {
        // Must come before pop_back, while the folder's descriptor and mode are still on the
        // stack.
        if (fchmod(current(), folders.back().mode & keptModeBits) != 0)
            throwSystemError("cannot set a folder's mode");
        folders.pop_back();
    }

    bool inside() const { return !folders.empty(); }
    // Valid only while inside() is true, as back() needs an entry.
    int current() const { return folders.back().descriptor.get(); }

private:
    struct OpenFolder {
        FileDescriptor descriptor;
        mode_t mode;
    };

    // Called before an entry is created, so a refused one leaves nothing on disk. With room for
    // 10000 bytes, an empty file brings the total to 4096 and one of 1000 bytes to 9192; another
    // empty file would need 13288 and is refused.
    void charge(uint64_t dataSize)
    {
        if (++entries > maxEntries)
            throw ToolError("the staged bundle holds more than " + std::to_string(maxEntries) + " entries");
        // The first test stops a huge size before it can make the sum wrap round to a small
        // number.
        if (dataSize > bounds.room || bytes + entryOverhead + dataSize > bounds.room)
            throw ToolError(
                "the staged bundle takes more than the " + std::to_string(bounds.room) + " bytes of room here");
        bytes += entryOverhead + dataSize;
    }

    // Both are references, so the caller's objects must outlive the writer.
    const TreeBounds& bounds;
    const std::function<void()>& afterEntry;
    std::vector<OpenFolder> folders;
    size_t entries = 0;
    unsigned long long bytes = 0;
};

} // namespace

void sendTree(int top, int out)
{
    RecordWriter records(out);
    const struct stat status = statusOf(top);
    records.kind(treeStream::folder);
    records.number(status.st_mode & 07777);
    // The top folder goes without a name, since the receiver chooses its own.
    records.text(std::string());
    // The top folder's owner is the one that every entry below must have.
    sendEntries(records, top, status.st_uid);
    records.kind(treeStream::up);
    records.kind(treeStream::end);
    // Without this the last, partly filled chunk, with the end record in it, would not be sent.
    records.flush();
}

void receiveTree(
    int in, int into, const std::string& name, const TreeBounds& bounds, const std::function<void()>& afterEntry)
{
    RecordReader records(in);
    TreeWriter tree(bounds, afterEntry);
    if (records.kind() != treeStream::folder)
        throw ToolError("the bundle's stream does not start with a folder");
    const mode_t topMode = records.number();
    // Read only to move past the name field.
    records.text();
    tree.folder(into, name, topMode);
    // The up record that closes the top folder empties the stack and ends the loop, so current()
    // has a folder in every round.
    while (tree.inside()) {
        switch (const char kind = records.kind()) {
        case treeStream::folder: {
            const mode_t mode = records.number();
            tree.folder(tree.current(), entryName(records), mode);
            break;
        }
        case treeStream::file: {
            const mode_t mode = records.number();
            // Taken into a variable first: C++ leaves the order of evaluating arguments open, but
            // the name must leave the stream before the size.
            const std::string entry = entryName(records);
            tree.file(records, entry, mode, records.size());
            break;
        }
        case treeStream::link: {
            const std::string entry = entryName(records);
            tree.link(entry, records.text());
            break;
        }
        case treeStream::up:
            tree.up();
            break;
        default:
            throw ToolError("the bundle's stream holds a record of unknown kind " + std::to_string(int(kind)));
        }
    }
    // Together with the reader's exit status, this tells a whole tree from one that was cut off.
    if (records.kind() != treeStream::end)
        throw ToolError("the bundle's stream does not end after its top folder");
}
