#pragma once

#include <string>

class Ed25519Key;

// The publisher's key pair as mirva-release keygen writes it into a folder: the private key,
// which --key takes, and its public half, which MIRVA_PUBLISHER_KEYS lists.
struct KeyPairFiles {
    static constexpr const char* privateName = "publisher.key"; // PEM PKCS #8, mode 0600
    static constexpr const char* publicName = "publisher.pem"; // PEM SubjectPublicKeyInfo, mode 0644

    // Makes a new Ed25519 key pair and writes both files into `folder` (made, mode 0700, when it
    // is missing; its parent must exist). Never replaces a file or writes through a link: throws
    // ToolError when either name is taken, and on any failure leaves no file of its own behind.
    // One thread.
    static void write(const std::string& folder);

    // The Ed25519 private key in the PEM file `path` (--key, --record-key), read without
    // following a link. Throws ToolError naming the file when it holds no such key.
    static Ed25519Key readPrivate(const std::string& path);
};
