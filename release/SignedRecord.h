#pragma once

#include <QString>

#include <cstdint>

struct AcceptedRelease;

// How far a record's signing time may lie ahead of this machine's clock: clocks differ by
// seconds to minutes, while a document signed for later would outlive its expiry that much.
inline constexpr std::int64_t signedAtClockAllowance = 5 * 60;

// Worker thread, once the release is chosen and before anything is downloaded. An installer built
// with keys for release records (`keysFolder`, the folder of their PEM public keys) accepts
// `release` only when, checked in this order, (1) its record carries a signature of one of those
// keys over its canonical form (RecordSeal.h), else InstallerError "正式版本记录签名无效"; (2) it
// expires later than now and was signed no later than now plus signedAtClockAllowance, else
// "正式版本记录已过期"; (3) its build number is not lower, and its signing time not earlier, than
// those of the last record this user's installer accepted for the same product, platform and
// channel (AcceptedRecords in `cacheFolder`), else "正式版本记录早于已安装的版本". It then notes
// the record as the last accepted. With `keysFolder` empty it does nothing: records are taken
// unsigned and their signature members ignored. Throws PlatformError when libcrypto cannot be
// opened.
void checkSignedRecord(const AcceptedRelease& release, const QString& keysFolder, const QString& cacheFolder);
