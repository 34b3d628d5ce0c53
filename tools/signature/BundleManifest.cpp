#include "tools/signature/BundleManifest.h"

#include "tools/signature/ToolError.h"

#include <algorithm>
#include <climits>

namespace {

constexpr std::string_view header = "mirva-bundle-manifest 1\n";
constexpr size_t maxNameLength = PATH_MAX;
constexpr size_t digestLength = 64;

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
        if (rest.substr(0, text.size()) != text)
            fail("expected \"" + std::string(text) + "\"");
        rest.remove_prefix(text.size());
    }

    std::string_view word()
    {
        const size_t end = rest.find(' ');
        if (end == std::string_view::npos || end == 0 || end > 8)
            fail("malformed entry");
        const std::string_view found = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        return found;
    }

    // LENGTH:BYTES, LENGTH in decimal without leading zeros, 1 to maxNameLength.
    std::string name()
    {
        size_t length = 0;
        size_t digits = 0;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9' && digits < 5) {
            length = length * 10 + size_t(rest[digits] - '0');
            ++digits;
        }
        if (digits == 0 || rest[0] == '0' || length > maxNameLength || digits >= rest.size() || rest[digits] != ':')
            fail("malformed name length");
        rest.remove_prefix(digits + 1);
        if (rest.size() < length)
            fail("name runs past the end");
        const std::string found(rest.substr(0, length));
        rest.remove_prefix(length);
        if (found.find('\0') != std::string::npos)
            fail("name holds a NUL byte");
        return found;
    }

    std::string digest()
    {
        if (rest.size() < digestLength)
            fail("digest runs past the end");
        const std::string found(rest.substr(0, digestLength));
        for (const char digit : found) {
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
bool isBundlePath(const std::string& path)
{
    size_t start = 0;
    for (;;) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string_view component = std::string_view(path).substr(start, end - start);
        if (component.empty() || component == "." || component == "..")
            return false;
        if (end == path.size())
            return true;
        start = end + 1;
    }
}

BundleEntry readEntry(ManifestReader& reader)
{
    BundleEntry entry;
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
        ManifestReader::fail("path leaves the bundle: " + entry.path);
    if (entry.kind == EntryKind::Link) {
        reader.expect(" ");
        entry.target = reader.name();
    }
    reader.expect("\n");
    return entry;
}

} // namespace

std::string manifestBytes(const std::vector<BundleEntry>& entries)
{
    std::string out(header);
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

std::vector<BundleEntry> parseManifest(std::string_view bytes)
{
    if (bytes.size() > maxManifestSize)
        ManifestReader::fail("too large");
    ManifestReader reader(bytes);
    reader.expect(header);
    std::vector<BundleEntry> entries;
    while (!reader.atEnd()) {
        BundleEntry entry = readEntry(reader);
        if (!entries.empty() && !(entries.back().path < entry.path))
            ManifestReader::fail("entries out of order or repeated: " + entry.path);
        entries.push_back(std::move(entry));
    }
    return entries;
}
