#pragma once

#include "tests/support/BundleBuilder.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <string>

class TestReleaseService;

// A release as a publisher makes one: a bundle VelloaMIRVA.app of `version` carrying the build's
// agent identifier, whose executable records its start next to itself ("$0.started"), signed by
// a key that the build's trust store holds while the object lives, zipped, and offered by
// `service` as the only release with its archive at /cdn/MIRVA-<version>.zip.
class SignedRelease {
public:
    SignedRelease(TestReleaseService& service, const QString& version);

    std::string digest() const { return archiveDigest; }
    std::string archivePath() const;

private:
    QTemporaryDir work;
    SigningKeyPair key { work.path() };
    TrustedKey trusted { key.publicKeyPath() };
    QString version;
    std::string archiveDigest;
};
