/*
 * Construction copies the key under a fresh UUID name, destruction removes that copy.
 */
#include "tests/support/TrustedKey.h"

#include "BuildSettings.h"
#include "base/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <stdexcept>

TrustedKey::TrustedKey(const QString& publicKeyPath)
    : storedPath(QDir(trustStoreFolder())
                     .filePath(QStringLiteral("test-") + QUuid::createUuid().toString(QUuid::WithoutBraces)
                         + QStringLiteral(".pem")))
{
    // QFile::copy creates no folders, so the trust store must already exist. After a throw the
    // destructor does not run.
    if (!QFile::copy(publicKeyPath, storedPath))
        throw std::runtime_error("cannot copy the key into the trust store " + storedPath.toStdString());
}

TrustedKey::~TrustedKey() { QFile::remove(storedPath); }

// With no configured folder, a tool at /b/x/y/spctl gives /b/share/mirva-installer/trust-store.
QString TrustedKey::trustStoreFolder()
{
    const QString configured = QStringLiteral(MIRVA_TRUST_STORE_DIR);
    if (!configured.isEmpty())
        return configured;
    // As spctl finds it: two folders up from the tool, then share/mirva-installer/trust-store.
    return QDir::cleanPath(QFileInfo(builtSettings().spctlPath).absolutePath()
        + QStringLiteral("/../../share/mirva-installer/trust-store"));
}
