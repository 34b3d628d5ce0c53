#pragma once

#include <array>
#include <string_view>

// The channels that installers ask the release service for, one per processor: a release in any
// other channel is never offered. Plain C++, so that the publisher's command shares it.
namespace releaseChannels {
inline constexpr std::string_view arm64 = "stable-arm64";
inline constexpr std::string_view x64 = "stable-x64";
inline constexpr std::array<std::string_view, 2> all { arm64, x64 };
} // namespace releaseChannels
