#pragma once

#include <QString>

#include <cstddef>
#include <memory>
#include <span>

struct evp_md_ctx_st;

// An incremental SHA-256 computation (OpenSSL EVP, which uses the processor's SHA instructions).
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // Feeds the next bytes of the message.
    void update(std::span<const std::byte> bytes);

    // The digest of everything fed so far as 64 lower-case hexadecimal digits. Call once.
    QString finish();

private:
    struct Free {
        void operator()(evp_md_ctx_st* context) const;
    };
    std::unique_ptr<evp_md_ctx_st, Free> context;
};
