/*
 * Runs openssl once to create a private key and once to derive the public key from it, then signs
 * bundles by passing the private key's path to codesign. Only the paths are kept, so the key files
 * must stay in place until the last sign().
 */
#include "tests/support/SigningKeyPair.h"

#include "base/Runner.h"
#include "base/Settings.h"

#include <QDir>

namespace {

const QString openssl = QStringLiteral("/usr/bin/openssl");

} // namespace

SigningKeyPair::SigningKeyPair(const QString& folder, const QString& name)
    : privatePath(QDir(folder).filePath(name + QStringLiteral(".key")))
    , publicPath(QDir(folder).filePath(name + QStringLiteral(".pem")))
{
    Runner runner;
    runner.run(openssl,
        { QStringLiteral("genpkey"), QStringLiteral("-algorithm"), QStringLiteral("ed25519"), QStringLiteral("-out"),
            privatePath });
    // Reads the file the first run wrote, so it must come second.
    runner.run(openssl,
        { QStringLiteral("pkey"), QStringLiteral("-in"), privatePath, QStringLiteral("-pubout"), QStringLiteral("-out"),
            publicPath });
}

QString SigningKeyPair::privateKeyPath() const { return privatePath; }

QString SigningKeyPair::publicKeyPath() const { return publicPath; }

void SigningKeyPair::sign(const QString& bundle) const
{
    Runner().run(builtSettings().codesignPath, { QStringLiteral("--sign"), privatePath, bundle });
}
