#pragma once

// Fixture bundles, zips and signing keys made at run time, from the test's own thread. Everything
// throws std::runtime_error (or the runner's error for a failing tool) when it cannot do its job.

#include "tests/support/SigningKeyPair.h"
#include "tests/support/TestZip.h"
#include "tests/support/TrustedKey.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

// An application bundle to write into a folder. Unless told otherwise it is "VelloaMIRVA.app"
// with an XML Contents/Info.plist (CFBundleIdentifier: the build's agent identifier,
// CFBundleShortVersionString "1.0", CFBundleExecutable "VelloaMIRVA"), the executable
// Contents/MacOS/VelloaMIRVA (a shell script that exits 0) and the in-bundle link
// Contents/Resources/VelloaMIRVA -> ../MacOS/VelloaMIRVA.
class BundleBuilder {
public:
    enum class InfoPlist { Xml, Binary, None };

    explicit BundleBuilder(const QString& folderName = QStringLiteral("VelloaMIRVA.app"));

    // An empty identifier leaves CFBundleIdentifier out.
    BundleBuilder& identifier(const QString& identifier);
    // The short version as a string, or (shortVersionNumber) stored as a plist real number.
    BundleBuilder& shortVersion(const QString& version);
    BundleBuilder& shortVersionNumber(double version);
    BundleBuilder& infoPlist(InfoPlist format);
    // Replaces the default executable: CFBundleExecutable and Contents/MacOS/<name>, mode 0755.
    // An empty name leaves out CFBundleExecutable, the program and the link to it.
    BundleBuilder& executable(const QString& name, const QByteArray& content);
    // Extra entries, paths relative to the bundle folder; missing folders are created.
    BundleBuilder& file(const QString& path, const QByteArray& content, bool executable = false);
    BundleBuilder& link(const QString& path, const QString& target);

    // Writes the bundle into `parentFolder` and returns its path.
    QString build(const QString& parentFolder) const;

private:
    struct Entry {
        QString path;
        QByteArray content;
        bool executable = false;
        QString linkTarget; // set: a symbolic link
    };

    QByteArray infoPlistBytes() const;

    QString folderName;
    QString bundleIdentifier;
    QVariant version;
    InfoPlist format = InfoPlist::Xml;
    QString executableName = QStringLiteral("VelloaMIRVA");
    QByteArray executableContent = QByteArrayLiteral("#!/bin/sh\nexit 0\n");
    QList<Entry> extras;
};
