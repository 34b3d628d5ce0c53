#pragma once

#include "tests/support/ArchiveFaults.h"
#include "tests/support/BundleBuilder.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <functional>
#include <string>

class TestReleaseService;

// A release as a publisher makes one: a bundle VelloaMIRVA.app of `version` carrying the build's
// agent identifier, whose executable records its start next to itself ("$0.started"), signed by
// a key that the build's trust store holds while the object lives, and zipped. A service offers
// it as its only release with its archive at /cdn/MIRVA-<version>.zip.
class SignedRelease {
public:
    // Changes the built bundle at the given path before it is signed, e.g. a folder's mode.
    using Adjustment = std::function<void(const QString& bundle)>;

    // Offered by `service` at once.
    SignedRelease(TestReleaseService& service, const QString& version);
    // Offered by no service until serve().
    explicit SignedRelease(const QString& version, const Adjustment& adjust = {});

    // Makes `service` offer this release, its archive served with `faults`.
    void serve(TestReleaseService& service, const ArchiveFaults& faults = {}) const;

    std::string digest() const { return archiveDigest; }
    std::string archivePath() const;
    const QByteArray& archiveContent() const { return archive; }

private:
    QTemporaryDir work;
    SigningKeyPair key { work.path() };
    TrustedKey trusted { key.publicKeyPath() };
    QString version;
    QByteArray archive;
    std::string archiveDigest;
};
