#pragma once

#include <memory>
#include <string>
#include <string_view>

struct evp_pkey_st;

// An Ed25519 key (OpenSSL EVP): a private key signs, a public key verifies. Every operation may
// run on any thread.
class Ed25519Key {
public:
    // The key in `pem` ("openssl genpkey -algorithm ed25519" or "openssl pkey -pubout"
    // output). Throws ToolError unless it is an Ed25519 key of that kind.
    static Ed25519Key fromPrivatePem(std::string_view pem);
    static Ed25519Key fromPublicPem(std::string_view pem);
    // A new private key from the system's random source. Throws ToolError on failure.
    static Ed25519Key generate();

    // The 64-byte signature of `message`; needs a private key. Throws ToolError on failure.
    std::string sign(std::string_view message) const;

    // Whether `signature` is this key's valid signature of `message`.
    bool verifies(std::string_view message, std::string_view signature) const;

    // The private key as unencrypted PEM (PKCS #8), as "openssl genpkey" writes it; needs a
    // private key.
    std::string privatePem() const;
    // The public half as PEM (SubjectPublicKeyInfo), and as its 32 raw bytes to compare keys.
    std::string publicPem() const;
    std::string rawPublicKey() const;

private:
    struct Free {
        void operator()(evp_pkey_st* key) const;
    };
    explicit Ed25519Key(evp_pkey_st* key);

    std::unique_ptr<evp_pkey_st, Free> key;
};
