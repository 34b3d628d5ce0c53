#pragma once

#include <QString>

// A fresh Ed25519 key pair made by openssl in a folder the caller owns: the private key as
// "openssl genpkey -algorithm ed25519" writes it (NAME.key), the public key as
// "openssl pkey -pubout" writes it (NAME.pem). Test thread.
class SigningKeyPair {
public:
    SigningKeyPair(const QString& folder, const QString& name = QStringLiteral("signing"));

    QString privateKeyPath() const;
    QString publicKeyPath() const;

    // Signs `bundle` (and the bundles nested in it) with the build's own `codesign --sign`.
    void sign(const QString& bundle) const;

private:
    QString privatePath;
    QString publicPath;
};
