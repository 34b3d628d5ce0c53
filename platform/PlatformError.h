#pragma once

#include <cstring>
#include <stdexcept>
#include <string>

// An error reported by the operating system, described in the system's own words.
class PlatformError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;

    // The strerror text of an errno value.
    static PlatformError fromErrno(int error) { return PlatformError(std::strerror(error)); }
};
