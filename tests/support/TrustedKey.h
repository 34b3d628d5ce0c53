#pragma once

#include <QString>

// Puts a public key into the build tree's trust store for as long as the object lives, so that
// the build's spctl accepts bundles signed with it. Each object uses a file name of its own, so
// that test processes running side by side do not disturb each other. Test thread.
class TrustedKey {
public:
    explicit TrustedKey(const QString& publicKeyPath);
    ~TrustedKey();
    TrustedKey(const TrustedKey&) = delete;
    TrustedKey& operator=(const TrustedKey&) = delete;

    // The folder spctl reads: the build setting, or the build tree's share/mirva-installer/trust-store.
    static QString trustStoreFolder();

private:
    QString storedPath;
};
