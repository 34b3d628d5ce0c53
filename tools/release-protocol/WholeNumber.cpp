/*
 * Brings the three forms in which the JSON library holds a number, unsigned, signed and floating,
 * to one signed 64-bit value.
 */
#include "tools/release-protocol/WholeNumber.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdint>
#include <limits>

std::optional<std::int64_t> wholeNumber(const nlohmann::json& value)
{
    // Unsigned comes first because is_number_integer() is true for it as well, and reading a value
    // above 2^63 - 1 as signed would change it.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            return std::nullopt;
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer())
        return value.get<std::int64_t>();
    if (!value.is_number_float())
        return std::nullopt;
    // 2^63 is exact as a double; every whole double strictly between -2^63 and 2^63 converts exactly.
    constexpr double bound = 9223372036854775808.0;
    const double number = value.get<double>();
    // 70000.5 differs from its truncation, 70000, and is refused. The range is tested before the
    // cast, which is undefined for a value that does not fit.
    if (!std::isfinite(number) || number != std::trunc(number) || number <= -bound || number >= bound)
        return std::nullopt;
    return static_cast<std::int64_t>(number);
}
