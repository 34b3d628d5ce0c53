/*
 * Writes the manifest of a bundle as text and reads it back strictly. manifestBytes() appends one
 * line per entry in the order given, without sorting or checking. parseManifest() runs
 * readEntries() twice over the same bytes, once to check and count, once to copy; in each run a
 * ManifestReader holds the position and throws at the first byte that does not fit. The size
 * functions repeat the line layout as arithmetic, so they must change together with
 * manifestBytes() and readEntry().
 */
#include "tools/signature/BundleManifest.h"

#include "tools/common/PathComponents.h"
#include "tools/common/ToolError.h"
#include "tools/signature/BundleLimits.h"

#include <algorithm>

namespace {

constexpr std::string_view header = "mirva-bundle-manifest 1\n";
constexpr size_t digestLength = 64;

// The length counts bytes, not characters, and ManifestReader::name() relies on it to find where
// the name ends.
void appendName(std::string& out, const std::string& name)
{
    out += std::to_string(name.size());
    out += ':';
    out += name;
}

// Reads the manifest from the front, consuming what each step accepts.
class ManifestReader {
public:
    explicit ManifestReader(std::string_view bytes)
        : rest(bytes)
    {
    }

    bool atEnd() const { return rest.empty(); }

    void expect(std::string_view text)
    {
        // substr() stops at the end of the bytes, so a manifest cut short fails to match instead
        // of being read past its end.
        if (rest.substr(0, text.size()) != text)
            fail("expected \"" + std::string(text) + "\"");
        rest.remove_prefix(text.size());
    }

    // Takes 1 to 8 bytes and drops the space after them. On "file x " the first call gives "file",
    // the second "x", and the digest is next.
    std::string_view word()
    {
        const size_t end = rest.find(' ');
        if (end == std::string_view::npos || end == 0 || end > 8)
            fail("malformed entry");
        const std::string_view found = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        return found;
    }

    // LENGTH:BYTES, LENGTH in decimal without leading zeros, 1 to maxBundlePathLength.
    std::string_view name()
    {
        size_t length = 0;
        size_t digits = 0;
        // At most five digits are taken, so `length` stays below 100000 and cannot overflow; a
        // sixth digit then stands where the colon must be and is refused.
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 5) {
            length = length * 10 + size_t(rest[digits] - '0');
            ++digits;
        }
        if (digits == 0 || rest[0] == '0' || length > maxBundlePathLength || digits >= rest.size()
            || rest[digits] != ':')
            fail("malformed name length");
        // For "8:Contents", one digit and the colon go, and the next 8 bytes are the name.
        rest.remove_prefix(digits + 1);
        if (rest.size() < length)
            fail("name runs past the end");
        const std::string_view found = rest.substr(0, length);
        rest.remove_prefix(length);
        // A NUL byte would cut the name short wherever it is passed on as a C string.
        if (found.find('\0') != std::string_view::npos)
            fail("name holds a NUL byte");
        return found;
    }

    std::string_view digest()
    {
        if (rest.size() < digestLength)
            fail("digest runs past the end");
        const std::string_view found = rest.substr(0, digestLength);
        for (const char digit : found) {
            // Upper-case digits are refused, so that a digest can be written in one way only.
            if (!((digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f')))
                fail("malformed digest");
        }
        rest.remove_prefix(digestLength);
        return found;
    }

    [[noreturn]] static void fail(const std::string& what) { throw ToolError("manifest: " + what); }

private:
    std::string_view rest;
};

// A path stays inside the bundle: relative, no empty, "." or ".." component.
bool isBundlePath(std::string_view path)
{
    const std::vector<std::string_view> components = pathComponents(path);
    return std::none_of(components.begin(), components.end(),
        [](std::string_view component) { return component.empty() || component == "." || component == ".."; });
}

// One entry as it stands in the manifest's bytes, nothing copied yet.
struct EntryText {
    EntryKind kind = EntryKind::File;
    bool executable = false;
    // Empty unless the entry is a file, as `target` is unless it is a link. The views hold only as
    // long as the manifest's bytes do.
    std::string_view digest {};
    std::string_view path {};
    std::string_view target {};
};

// The kind decides which parts follow: mode and digest stand before a file's path, a link's target
// after its path. The exact spaces and the newline are required, so nothing extra fits in a line.
EntryText readEntry(ManifestReader& reader)
{
    EntryText entry;
    const std::string_view kind = reader.word();
    if (kind == "dir") {
        entry.kind = EntryKind::Directory;
    } else if (kind == "file") {
        entry.kind = EntryKind::File;
        const std::string_view mode = reader.word();
        if (mode != "x" && mode != "-")
            ManifestReader::fail("malformed file mode");
        entry.executable = mode == "x";
        entry.digest = reader.digest();
        reader.expect(" ");
    } else if (kind == "link") {
        entry.kind = EntryKind::Link;
    } else {
        ManifestReader::fail("unknown entry kind");
    }
    entry.path = reader.name();
    if (!isBundlePath(entry.path))
        ManifestReader::fail("path leaves the bundle: " + std::string(entry.path));
    if (entry.kind == EntryKind::Link) {
        reader.expect(" ");
        entry.target = reader.name();
    }
    reader.expect("\n");
    return entry;
}

// Checks the whole manifest, handing each entry to `use` in order; refuses the entry past the
// limit as soon as it is read.
template <typename Use> void readEntries(std::string_view bytes, Use use)
{
    if (bytes.size() > maxManifestSize)
        ManifestReader::fail("too large");
    ManifestReader reader(bytes);
    reader.expect(header);
    std::string_view previous;
    size_t count = 0;
    while (!reader.atEnd()) {
        const EntryText entry = readEntry(reader);
        if (++count > maxEntries)
            ManifestReader::fail("too many entries");
        // Strictly less refuses a repeated path as well as a wrong order. Bytes are compared, so
        // "a.txt" comes before "a/b", '.' being 0x2e and '/' 0x2f. The first entry has nothing
        // before it to compare with.
        if (count > 1 && !(previous < entry.path))
            ManifestReader::fail("entries out of order or repeated: " + std::string(entry.path));
        // This view points into `bytes`, not into `entry`, so it outlives this round of the loop.
        previous = entry.path;
        use(entry);
    }
}

// What appendName() writes: the digits of the length, the colon and the name. A name of 22 bytes
// takes 2 + 1 + 22 = 25.
size_t nameSize(size_t length) { return std::to_string(length).size() + 1 + length; }

} // namespace

std::string manifestBytes(const std::vector<BundleEntry>& entries)
{
    std::string out(header);
    // An entry out of order is written where it stands, and parseManifest() then refuses the
    // result.
    for (const BundleEntry& entry : entries) {
        switch (entry.kind) {
        case EntryKind::Directory:
            out += "dir ";
            appendName(out, entry.path);
            break;
        case EntryKind::File:
            out += entry.executable ? "file x " : "file - ";
            out += entry.digest;
            out += ' ';
            appendName(out, entry.path);
            break;
        case EntryKind::Link:
            out += "link ";
            appendName(out, entry.path);
            out += ' ';
            appendName(out, entry.target);
            break;
        }
        out += '\n';
    }
    return out;
}

size_t manifestLineSize(const BundleEntry& entry)
{
    switch (entry.kind) {
    case EntryKind::Directory:
        // "dir 8:Contents" and its newline take 4 + 10 + 1 = 15 bytes.
        return std::string_view("dir ").size() + nameSize(entry.path.size()) + 1;
    case EntryKind::File:
        // Both file modes take the same 7 bytes. With a path of 22 bytes the line comes to 7 + 64
        // + 1 + 25 + 1 = 98.
        return std::string_view("file x ").size() + digestLength + 1 + nameSize(entry.path.size()) + 1;
    case EntryKind::Link:
        return std::string_view("link ").size() + nameSize(entry.path.size()) + 1 + nameSize(entry.target.size()) + 1;
    }
    return 0;
}

size_t manifestHeaderSize() { return header.size(); }

std::vector<BundleEntry> parseManifest(std::string_view bytes)
{
    size_t count = 0;
    // A fault anywhere in the manifest throws in this first run, before any entry is copied.
    readEntries(bytes, [&count](const EntryText&) { ++count; });
    std::vector<BundleEntry> entries;
    entries.reserve(count);
    readEntries(bytes, [&entries](const EntryText& text) {
        // The device and inode stay 0, as a manifest says nothing of the file on disk.
        entries.push_back(BundleEntry { .path = std::string(text.path),
            .kind = text.kind,
            .executable = text.executable,
            .digest = std::string(text.digest),
            .target = std::string(text.target) });
    });
    return entries;
}
