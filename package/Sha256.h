#pragma once

#include <QString>

#include <cstddef>
#include <memory>
#include <span>

class Sha256Digest;

// An incremental SHA-256 computation in libcrypto, opened by the first digest of the process. Throws
// PlatformError when libcrypto cannot be opened or refuses a step.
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
    std::unique_ptr<Sha256Digest> digest;
};
