/*
 * Builds a bundle, signs it, zips it and keeps the archive's bytes and SHA-256 in memory, so that
 * serving it needs no further disk access. The order is fixed: the adjustment comes before the
 * signature, which covers it, and the zip comes last.
 */
#include "tests/support/SignedRelease.h"

#include "tests/support/TestReleaseService.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <stdexcept>

SignedRelease::SignedRelease(TestReleaseService& service, const QString& version)
    : SignedRelease(version)
{
    serve(service);
}

SignedRelease::SignedRelease(const QString& version, const Adjustment& adjust)
    : version(version)
{
    // A subfolder keeps the key files, which also lie in `work`, out of the archive: zipFolder()
    // packs everything below its folder.
    const QString content = work.filePath(QStringLiteral("content"));
    QDir().mkpath(content);
    const QString bundle = BundleBuilder()
                               .shortVersion(version)
                               .executable(QStringLiteral("VelloaMIRVA"), "#!/bin/sh\ntouch \"$0.started\"\n")
                               .build(content);
    if (adjust)
        adjust(bundle);
    key.sign(bundle);
    const QString zip = work.filePath(QStringLiteral("release.zip"));
    zipFolder(content, zip);
    QFile file(zip);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read the release archive");
    archive = file.readAll();
    archiveDigest = QCryptographicHash::hash(archive, QCryptographicHash::Sha256).toHex().toStdString();
}

void SignedRelease::serve(TestReleaseService& service, const ArchiveFaults& faults) const
{
    // The record describes the intact archive; `faults` reach only the handler that serves it.
    service.announceRelease(version.toStdString(), 999, archivePath(), archive.toStdString());
    service.respond(archivePath(), service.archive(archive.toStdString(), faults));
}

std::string SignedRelease::archivePath() const { return "/cdn/MIRVA-" + version.toStdString() + ".zip"; }
