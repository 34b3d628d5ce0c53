#pragma once

#include <cstddef>
#include <optional>

// How an archive answer of the test service departs from a sound content server.
struct ArchiveFaults {
    int errorStatus = 0; // when set, the answer is this HTTP status with an empty body, range or not
    bool ignoreRanges = false; // answers 200 with the whole body, whatever range was asked for
    std::optional<size_t> dropAfter = std::nullopt; // closes the connection after this many body bytes of the answer
    std::optional<size_t> holdAfter = std::nullopt; // sends this many body bytes, then waits until the gate opens
    std::optional<size_t> corruptByte = std::nullopt; // this byte of the body is served with its bits inverted
};
