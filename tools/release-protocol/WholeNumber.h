#pragma once

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>

// The value of a JSON number that is a whole number within 64 signed bits, however the service
// wrote it: 70000, 70000.0 and 7e4 all give 70000. Nothing for a fraction, a value out of range
// or anything but a number. A float at exactly -2^63 is refused, since a longer integer text
// rounds to it too. Any thread.
std::optional<std::int64_t> wholeNumber(const nlohmann::json& value);
