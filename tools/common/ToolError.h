#pragma once

#include <stdexcept>

// Why a stand-in tool refuses its input; main() prints the message and ends with the tool's
// failure status.
struct ToolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
