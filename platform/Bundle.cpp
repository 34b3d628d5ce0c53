#include "platform/Bundle.h"

#include <QFile>

#include <plist/plist.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

namespace {

// Far more than any real Info.plist; a hostile bundle cannot make the reader hold more.
constexpr std::size_t maximumInfoSize = 1024 * 1024;

bool isDirectory(const QString& path)
{
    struct stat attributes { };
    return stat(QFile::encodeName(path).constData(), &attributes) == 0 && S_ISDIR(attributes.st_mode);
}

// The content of the regular file at `path`, at most maximumInfoSize bytes; nothing otherwise.
// Opened without blocking, so a FIFO in the bundle's place cannot stall the reader.
std::optional<std::string> readInfoFile(const QString& path)
{
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return std::nullopt;
    std::string content;
    struct stat attributes { };
    bool whole = fstat(descriptor, &attributes) == 0 && S_ISREG(attributes.st_mode);
    while (whole) {
        char buffer[16384];
        const ssize_t length = ::read(descriptor, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR)
            continue;
        if (length <= 0) {
            whole = length == 0;
            break;
        }
        content.append(buffer, std::size_t(length));
        whole = content.size() <= maximumInfoSize;
    }
    close(descriptor);
    if (!whole)
        return std::nullopt;
    return content;
}

} // namespace

std::optional<Bundle> Bundle::open(const QString& path)
{
    if (!isDirectory(path))
        return std::nullopt;
    const std::optional<std::string> content = readInfoFile(path + QStringLiteral("/Contents/Info.plist"));
    if (!content || content->empty())
        return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(content->data(), uint32_t(content->size()), &root);
    if (!root)
        return std::nullopt;
    std::shared_ptr<void> info(root, plist_free);
    if (plist_get_node_type(root) != PLIST_DICT)
        return std::nullopt;
    return Bundle(std::move(info));
}

std::optional<QString> Bundle::bundleIdentifier() const { return infoString("CFBundleIdentifier"); }

std::optional<QString> Bundle::infoString(const char* key) const
{
    const plist_t value = plist_dict_get_item(info.get(), key);
    if (!value || plist_get_node_type(value) != PLIST_STRING)
        return std::nullopt;
    char* text = nullptr;
    plist_get_string_val(value, &text);
    if (!text)
        return std::nullopt;
    QString result = QString::fromUtf8(text);
    std::free(text);
    return result;
}
