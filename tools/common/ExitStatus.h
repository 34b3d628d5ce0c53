#pragma once

// The exit statuses of the tools, as the installer and the installation script read them. Each
// tool uses those its header comment names.
namespace exitStatus {
inline constexpr int success = 0;
inline constexpr int failure = 1; // a refused input, a failed check or operation
inline constexpr int rejected = 3; // spctl: the bundle may not run
inline constexpr int usage = 64; // other arguments than the tool's forms
} // namespace exitStatus
