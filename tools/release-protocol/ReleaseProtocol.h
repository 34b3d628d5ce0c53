#pragma once

#include "ReleaseDocumentPath.h"

#include <array>
#include <cstddef>
#include <string_view>

// What installers and the publisher's command agree on with a release service: where the release
// document is (releaseProtocol::documentPath, from the build), which product and platform its
// records name, the channels installers ask for and how large an answer may be. The strings are
// character arrays, so that they join standard and Qt strings alike.
namespace releaseProtocol {
// What every record of this installer's releases names as its product and platform.
inline constexpr char productCode[] = "mirva";
inline constexpr char platform[] = "macos";
// The largest answer an installer reads, 1 MiB.
inline constexpr std::size_t answerLimit = 1024 * 1024;
} // namespace releaseProtocol

// The channels that installers ask the release service for, one per processor: a release in any
// other channel is never offered.
namespace releaseChannels {
inline constexpr std::string_view arm64 = "stable-arm64";
inline constexpr std::string_view x64 = "stable-x64";
inline constexpr std::array<std::string_view, 2> all { arm64, x64 };
} // namespace releaseChannels
