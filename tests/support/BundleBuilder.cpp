/*
 * Assembles an application bundle on disk for tests. The chained setters only gather values in the
 * builder; nothing is written until build(), which puts down the Info.plist, then the executable
 * with a link to it, then the extra files and links in the order they were added. A step that
 * fails throws std::runtime_error and leaves what was already written in place.
 */
#include "tests/support/BundleBuilder.h"

#include "base/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <plist/plist.h>

#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace {

// Lets a unique_ptr own the plist tree, so it is released on the throwing path too; plist_t is a
// plain void pointer, which the default deleter cannot take.
struct FreePlist {
    void operator()(plist_t node) const { plist_free(node); }
};

void makeParentFolder(const QString& path)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw std::runtime_error("cannot create the folder of " + path.toStdString());
}

void writeFile(const QString& path, const QByteArray& content, bool executable)
{
    makeParentFolder(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        throw std::runtime_error("cannot write " + path.toStdString());
    file.close();
    // Gives mode 0644, or 0755 for an executable; setting it after the write makes the result
    // independent of the umask.
    const auto readable = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const auto runnable = QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    if (!QFile::setPermissions(path, executable ? readable | runnable : readable))
        throw std::runtime_error("cannot set the mode of " + path.toStdString());
}

void writeLink(const QString& path, const QString& target)
{
    makeParentFolder(path);
    // The target is stored as given and need not exist; a relative one resolves from the link's
    // own folder. An entry already at the path makes this fail.
    if (symlink(QFile::encodeName(target).constData(), QFile::encodeName(path).constData()) != 0)
        throw std::runtime_error("cannot create the link " + path.toStdString());
}

void setString(plist_t dictionary, const char* key, const QString& value)
{
    // The dictionary takes ownership of the new node, and the node copies the text, so the
    // temporary UTF-8 bytes may go.
    plist_dict_set_item(dictionary, key, plist_new_string(value.toUtf8().constData()));
}

} // namespace

BundleBuilder::BundleBuilder(const QString& folderName)
    : folderName(folderName)
    , bundleIdentifier(builtSettings().agentBundleIdentifier)
    , version(QStringLiteral("1.0"))
{
}

BundleBuilder& BundleBuilder::identifier(const QString& identifier)
{
    bundleIdentifier = identifier;
    return *this;
}

BundleBuilder& BundleBuilder::shortVersion(const QString& value)
{
    version = value;
    return *this;
}

BundleBuilder& BundleBuilder::shortVersionNumber(double value)
{
    // Replaces the text with a double; infoPlistBytes() looks at the stored type and then writes a
    // real instead of a string.
    version = value;
    return *this;
}

BundleBuilder& BundleBuilder::infoPlist(InfoPlist value)
{
    format = value;
    return *this;
}

BundleBuilder& BundleBuilder::executable(const QString& name, const QByteArray& content)
{
    executableName = name;
    executableContent = content;
    return *this;
}

BundleBuilder& BundleBuilder::file(const QString& path, const QByteArray& content, bool executable)
{
    // The empty link target is what marks the entry as a regular file for build().
    extras.append(Entry { path, content, executable, {} });
    return *this;
}

BundleBuilder& BundleBuilder::link(const QString& path, const QString& target)
{
    extras.append(Entry { path, {}, false, target });
    return *this;
}

QByteArray BundleBuilder::infoPlistBytes() const
{
    const std::unique_ptr<void, FreePlist> dictionary(plist_new_dict());
    // An empty identifier leaves the key out altogether, which gives a bundle without one.
    if (!bundleIdentifier.isEmpty())
        setString(dictionary.get(), "CFBundleIdentifier", bundleIdentifier);
    if (version.typeId() == QMetaType::Double)
        plist_dict_set_item(dictionary.get(), "CFBundleShortVersionString", plist_new_real(version.toDouble()));
    else
        setString(dictionary.get(), "CFBundleShortVersionString", version.toString());
    if (!executableName.isEmpty())
        setString(dictionary.get(), "CFBundleExecutable", executableName);
    setString(dictionary.get(), "CFBundlePackageType", QStringLiteral("APPL"));

    char* bytes = nullptr;
    uint32_t length = 0;
    if (format == InfoPlist::Binary)
        plist_to_bin(dictionary.get(), &bytes, &length);
    else
        plist_to_xml(dictionary.get(), &bytes, &length);
    if (!bytes)
        throw std::runtime_error("libplist could not write the Info.plist");
    // Copies the bytes, since libplist's buffer is released just below by the function that
    // matches its writer.
    const QByteArray result(bytes, qsizetype(length));
    if (format == InfoPlist::Binary)
        plist_to_bin_free(bytes);
    else
        plist_to_xml_free(bytes);
    return result;
}

QString BundleBuilder::build(const QString& parentFolder) const
{
    const QString bundle = QDir(parentFolder).filePath(folderName);
    const QString macOS = QStringLiteral("Contents/MacOS/") + executableName;
    if (format != InfoPlist::None)
        writeFile(bundle + QStringLiteral("/Contents/Info.plist"), infoPlistBytes(), false);
    // An empty name skips both the file and its link, just as infoPlistBytes() then omits
    // CFBundleExecutable.
    if (!executableName.isEmpty()) {
        writeFile(bundle + QLatin1Char('/') + macOS, executableContent, true);
        // For an executable named Agent, Contents/Resources/Agent points to ../MacOS/Agent, which
        // resolves to Contents/MacOS/Agent. Because the link must not exist yet, a second build of
        // the same bundle needs another parent folder.
        writeLink(bundle + QStringLiteral("/Contents/Resources/") + executableName,
            QStringLiteral("../MacOS/") + executableName);
    }
    // Extras come last, so a file added as Contents/Info.plist replaces the generated one.
    for (const Entry& entry : extras) {
        const QString path = bundle + QLatin1Char('/') + entry.path;
        if (entry.linkTarget.isEmpty())
            writeFile(path, entry.content, entry.executable);
        else
            writeLink(path, entry.linkTarget);
    }
    return bundle;
}
