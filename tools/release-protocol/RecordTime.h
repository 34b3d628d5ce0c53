#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The times a signed release record carries: UTC in the one RFC 3339 form that the publisher
// writes, "2026-12-18T07:46:29Z", whole seconds since 1970-01-01 00:00 UTC in code. Any thread.

// `seconds` as that text; years 1970 to 9999.
std::string recordTimeText(std::int64_t seconds);

// The seconds of `text`, or nothing unless it is exactly that form with a real date and time
// (no fraction, no other offset than "Z", no leap second).
std::optional<std::int64_t> recordTime(std::string_view text);

// The current time, whole seconds since 1970-01-01 00:00 UTC.
std::int64_t currentRecordTime();
