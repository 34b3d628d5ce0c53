/*
 * Lists what a bundle folder holds, finds the bundles nested in it and opens folders by path. In a
 * scan, folder() and entry() call each other down the tree, working from open folder descriptors,
 * and scanBundle() sorts what they collected. nestedBundles() needs that order for its binary
 * search, and the paths it returns are what openBundleFolder() takes. A scan that meets something
 * it cannot record throws, so a list that is returned is never a partial one.
 */
#include "tools/signature/BundleTree.h"

#include "tools/common/DirectoryListing.h"
#include "tools/common/FileDescriptor.h"
#include "tools/common/PathComponents.h"
#include "tools/common/ToolError.h"
#include "tools/signature/BundleLimits.h"
#include "tools/signature/BundleManifest.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each level of the recursion keeps a folder open, so this bounds both descriptors and stack. The
// bundle itself is at depth 0; a folder at depth 64 is still listed, one at 65 throws.
constexpr int maxDepth = 64;

ToolError scanError(const std::string& path, const char* what) { return ToolError(path + ": " + what); }

class Scan {
public:
    explicit Scan(std::vector<BundleEntry>& entries)
        : entries(entries)
    {
    }

    // `prefix` is empty for the bundle itself and otherwise ends in '/', so that prefix + name is
    // the path as the manifest has it.
    void folder(FileDescriptor descriptor, const std::string& prefix, int depth)
    {
        if (depth > maxDepth)
            throw scanError(prefix, "folders nested too deeply");
        const DirectoryListing directory = listFolder(descriptor.get());
        if (!directory)
            throw scanError(prefix, "cannot list");
        // readdir() returns null at the end and on an error alike, and only errno tells them
        // apart. It is cleared before each call because the work on an entry can leave a value in
        // it.
        errno = 0;
        while (const dirent* item = readdir(directory.get())) {
            const std::string name = item->d_name;
            if (name != "." && name != "..")
                entry(descriptor.get(), name, prefix + name, depth);
            errno = 0;
        }
        if (errno != 0)
            throw scanError(prefix, "cannot list");
    }

private:
    void entry(int parent, const std::string& name, const std::string& path, int depth)
    {
        // The manifest cannot cover the signature made over it, so the bundle's own signature
        // folder is left out. That of a nested bundle has a longer path, does not match here and
        // is listed.
        if (path == signatureFolderPath)
            return;
        if (path.size() > maxBundlePathLength)
            throw scanError(path.substr(0, 200), "path too long");
        if (entries.size() >= maxEntries)
            throw scanError(path, "too many entries");
        struct stat status { };
        // Looks at the link itself, not at what it points to; otherwise a link would be recorded
        // as a file or walked into as a folder.
        if (fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            throw scanError(path, "cannot read its status");

        BundleEntry found;
        found.path = path;
        if (S_ISREG(status.st_mode)) {
            found.kind = EntryKind::File;
            found.executable = (status.st_mode & S_IXUSR) != 0;
            found.device = status.st_dev;
            found.inode = status.st_ino;
            keep(std::move(found));
        } else if (S_ISLNK(status.st_mode)) {
            found.kind = EntryKind::Link;
            found.target = linkText(parent, name, path);
            keep(std::move(found));
        } else if (S_ISDIR(status.st_mode)) {
            found.kind = EntryKind::Directory;
            // `found` is empty after the move, so the lines below use `path`. The folder gets an
            // entry of its own, which keeps empty folders in the manifest too.
            keep(std::move(found));
            // O_NOFOLLOW makes this fail if the name has become a link since its status was read.
            FileDescriptor child(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child.isOpen())
                throw scanError(path, "cannot open");
            folder(std::move(child), path + "/", depth + 1);
        } else {
            throw scanError(path, "neither a folder, a regular file nor a symbolic link");
        }
    }

    // Keeps the entry while the manifest of everything found so far stays within its bound.
    void keep(BundleEntry found)
    {
        manifestSize += manifestLineSize(found);
        if (manifestSize > maxManifestSize)
            throw scanError(found.path, "too many or too long names for the manifest");
        entries.push_back(std::move(found));
    }

    static std::string linkText(int parent, const std::string& name, const std::string& path)
    {
        // readlinkat() cuts a long text without an error, so the buffer has one byte more than the
        // limit: a length of PATH_MAX + 1 shows that the text is too long. It writes no NUL
        // either, hence the explicit length below.
        char text[PATH_MAX + 1];
        const ssize_t length = readlinkat(parent, name.c_str(), text, sizeof text);
        if (length < 0)
            throw scanError(path, "cannot read the link");
        if (size_t(length) > maxBundlePathLength)
            throw scanError(path, "link target too long");
        return std::string(text, size_t(length));
    }

    std::vector<BundleEntry>& entries;
    // Starts with the header line, so that it is the size of the whole manifest for the entries
    // kept so far.
    size_t manifestSize = manifestHeaderSize();
};

} // namespace

std::vector<BundleEntry> scanBundle(int bundle)
{
    // Opening "." gives a new descriptor with its own reading position, so listing neither moves
    // nor closes the caller's.
    FileDescriptor root(openat(bundle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.isOpen())
        throw ToolError(std::string("cannot open the bundle: ") + std::strerror(errno));
    std::vector<BundleEntry> entries;
    Scan(entries).folder(std::move(root), std::string(), 0);
    // The walk alone does not give byte order: it puts "a/b" right after "a", while "a.txt" sorts
    // between them.
    std::sort(entries.begin(), entries.end(),
        [](const BundleEntry& left, const BundleEntry& right) { return left.path < right.path; });
    return entries;
}

std::vector<std::string> nestedBundles(const std::vector<BundleEntry>& entries)
{
    std::vector<std::string> bundles;
    for (const BundleEntry& entry : entries) {
        if (entry.kind != EntryKind::Directory)
            continue;
        // A folder counts as a bundle when it has a regular file at this path. The scanned bundle
        // has no entry of its own, so it is never in the result.
        const std::string infoPath = entry.path + "/Contents/Info.plist";
        const auto info = std::lower_bound(entries.begin(), entries.end(), infoPath,
            [](const BundleEntry& candidate, const std::string& path) { return candidate.path < path; });
        // lower_bound() gives the first path not less than the one sought, which may be another
        // path or the end.
        if (info != entries.end() && info->path == infoPath && info->kind == EntryKind::File)
            bundles.push_back(entry.path);
    }
    // More slashes mean deeper: "A/B/C" with two comes before "D" with none, so a bundle always
    // comes before the one that holds it. Equal depths stay in path order.
    std::stable_sort(bundles.begin(), bundles.end(), [](const std::string& left, const std::string& right) {
        return std::count(left.begin(), left.end(), '/') > std::count(right.begin(), right.end(), '/');
    });
    return bundles;
}

FileDescriptor openBundleFolder(int bundle, const std::string& path)
{
    FileDescriptor folder(openat(bundle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // O_NOFOLLOW covers only the last component of a path, so the components are opened one at a
    // time to refuse a link at every level.
    for (const std::string_view component : pathComponents(path)) {
        if (!folder.isOpen())
            break;
        folder = FileDescriptor(
            openat(folder.get(), std::string(component).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    }
    if (!folder.isOpen())
        throw ToolError(path + ": cannot open the folder");
    return folder;
}

FileDescriptor openBundle(const std::string& path)
{
    // Unlike names inside the bundle, `path` may itself be a symbolic link to the folder.
    FileDescriptor bundle(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!bundle.isOpen())
        throw ToolError(path + ": " + std::strerror(errno));
    return bundle;
}
