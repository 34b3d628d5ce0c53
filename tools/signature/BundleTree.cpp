#include "tools/signature/BundleTree.h"

#include "tools/signature/FileDescriptor.h"
#include "tools/signature/ToolError.h"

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

constexpr size_t maxEntries = 1'000'000;
constexpr int maxDepth = 64;
constexpr size_t maxPathLength = PATH_MAX;

struct CloseDirectory {
    void operator()(DIR* directory) const { closedir(directory); }
};

ToolError scanError(const std::string& path, const char* what) { return ToolError(path + ": " + what); }

class Scan {
public:
    explicit Scan(std::vector<BundleEntry>& entries)
        : entries(entries)
    {
    }

    void folder(FileDescriptor descriptor, const std::string& prefix, int depth)
    {
        if (depth > maxDepth)
            throw scanError(prefix, "folders nested too deeply");
        std::unique_ptr<DIR, CloseDirectory> directory(fdopendir(descriptor.get()));
        if (!directory)
            throw scanError(prefix, "cannot list");
        descriptor.release();
        errno = 0;
        while (const dirent* item = readdir(directory.get())) {
            const std::string name = item->d_name;
            if (name != "." && name != "..")
                entry(dirfd(directory.get()), name, prefix + name, depth);
            errno = 0;
        }
        if (errno != 0)
            throw scanError(prefix, "cannot list");
    }

private:
    void entry(int parent, const std::string& name, const std::string& path, int depth)
    {
        if (path == signatureFolderPath)
            return;
        if (path.size() > maxPathLength)
            throw scanError(path.substr(0, 200), "path too long");
        if (entries.size() >= maxEntries)
            throw scanError(path, "too many entries");
        struct stat status { };
        if (fstatat(parent, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
            throw scanError(path, "cannot read its status");

        BundleEntry found;
        found.path = path;
        if (S_ISREG(status.st_mode)) {
            found.kind = EntryKind::File;
            found.executable = (status.st_mode & S_IXUSR) != 0;
            found.device = status.st_dev;
            found.inode = status.st_ino;
            entries.push_back(std::move(found));
        } else if (S_ISLNK(status.st_mode)) {
            found.kind = EntryKind::Link;
            found.target = linkText(parent, name, path);
            entries.push_back(std::move(found));
        } else if (S_ISDIR(status.st_mode)) {
            found.kind = EntryKind::Directory;
            entries.push_back(std::move(found));
            FileDescriptor child(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!child.isOpen())
                throw scanError(path, "cannot open");
            folder(std::move(child), path + "/", depth + 1);
        } else {
            throw scanError(path, "neither a folder, a regular file nor a symbolic link");
        }
    }

    static std::string linkText(int parent, const std::string& name, const std::string& path)
    {
        char text[PATH_MAX + 1];
        const ssize_t length = readlinkat(parent, name.c_str(), text, sizeof text);
        if (length < 0)
            throw scanError(path, "cannot read the link");
        if (size_t(length) > maxPathLength)
            throw scanError(path, "link target too long");
        return std::string(text, size_t(length));
    }

    std::vector<BundleEntry>& entries;
};

} // namespace

std::vector<BundleEntry> scanBundle(int bundle)
{
    FileDescriptor root(openat(bundle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.isOpen())
        throw ToolError(std::string("cannot open the bundle: ") + std::strerror(errno));
    std::vector<BundleEntry> entries;
    Scan(entries).folder(std::move(root), std::string(), 0);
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
        const std::string infoPath = entry.path + "/Contents/Info.plist";
        const auto info = std::lower_bound(entries.begin(), entries.end(), infoPath,
            [](const BundleEntry& candidate, const std::string& path) { return candidate.path < path; });
        if (info != entries.end() && info->path == infoPath && info->kind == EntryKind::File)
            bundles.push_back(entry.path);
    }
    std::stable_sort(bundles.begin(), bundles.end(), [](const std::string& left, const std::string& right) {
        return std::count(left.begin(), left.end(), '/') > std::count(right.begin(), right.end(), '/');
    });
    return bundles;
}

FileDescriptor openBundleFolder(int bundle, const std::string& path)
{
    FileDescriptor folder(openat(bundle, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    size_t start = 0;
    while (folder.isOpen() && start < path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string component = path.substr(start, end - start);
        folder
            = FileDescriptor(openat(folder.get(), component.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        start = end + 1;
    }
    if (!folder.isOpen())
        throw ToolError(path + ": cannot open the folder");
    return folder;
}

FileDescriptor openBundle(const std::string& path)
{
    FileDescriptor bundle(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!bundle.isOpen())
        throw ToolError(path + ": " + std::strerror(errno));
    return bundle;
}
