#pragma once

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

// Why a stand-in tool refuses its input; main() prints the message and ends with the tool's
// failure status.
struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A failed system call on `path`: what was tried and what the system says of errno.
inline ToolError systemError(const std::string& path, const char* what)
{
    return ToolError(path + ": " + what + ": " + std::strerror(errno));
}
