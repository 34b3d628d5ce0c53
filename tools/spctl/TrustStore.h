#pragma once

#include <string>

class Ed25519Key;

// The folder of trusted public keys (PEM, *.pem), fixed when the tools are built: the build
// setting MIRVA_TRUST_STORE_DIR, or when that is empty ../../share/mirva-installer/trust-store
// from this executable's folder, so that a build tree and an installed tree each have their own.
class TrustStore {
public:
    // Throws ToolError when the executable's own path cannot be read.
    TrustStore();
    // The store in `folder`, for a publisher who checks a site against an installer's keys.
    explicit TrustStore(std::string folder);

    // Whether one of the store's keys is `key`. A missing folder trusts nothing; files that are
    // no public Ed25519 key are passed over.
    bool trusts(const Ed25519Key& key) const;

    const std::string& folder() const;

private:
    std::string path;
};
