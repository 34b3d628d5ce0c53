/*
 * Converts between whole seconds since 1970 and a fixed text of 20 characters, and reads the
 * system clock. Reading a text takes two steps: its shape is compared with the form first, so that
 * number() can take digits at fixed offsets without checking them, and only then are the date and
 * the time of day tested for range.
 */
#include "tools/release-protocol/RecordTime.h"

#include <chrono>
#include <cstdio>

namespace {

constexpr std::string_view form = "0000-00-00T00:00:00Z";

bool digitsWhereTheFormHasThem(std::string_view text)
{
    if (text.size() != form.size())
        return false;
    for (size_t index = 0; index < form.size(); ++index) {
        const bool digit = text[index] >= '0' && text[index] <= '9';
        // A '0' in the form stands for any digit; the other characters, such as '-' and 'T', must
        // match themselves.
        if (form[index] == '0' ? !digit : text[index] != form[index])
            return false;
    }
    return true;
}

int number(std::string_view text, size_t from, size_t length)
{
    int value = 0;
    for (size_t index = from; index < from + length; ++index)
        value = value * 10 + (text[index] - '0');
    return value;
}

} // namespace

std::string recordTimeText(std::int64_t seconds)
{
    using namespace std::chrono;
    const sys_seconds time { std::chrono::seconds(seconds) };
    // Rounding down to the day leaves a remainder from 0 to 86399 seconds, as the clock fields
    // need.
    const sys_days day = floor<days>(time);
    const year_month_day date(day);
    const hh_mm_ss clock(time - day);
    // Room for any int, which the compiler cannot know the fields to be within.
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02u-%02uT%02d:%02d:%02dZ", int(date.year()), unsigned(date.month()),
        unsigned(date.day()), int(clock.hours().count()), int(clock.minutes().count()), int(clock.seconds().count()));
    return text;
}

std::optional<std::int64_t> recordTime(std::string_view text)
{
    using namespace std::chrono;
    if (!digitsWhereTheFormHasThem(text))
        return std::nullopt;
    const year_month_day date { year(number(text, 0, 4)), month(unsigned(number(text, 5, 2))),
        day(unsigned(number(text, 8, 2))) };
    const int hour = number(text, 11, 2);
    const int minute = number(text, 14, 2);
    const int second = number(text, 17, 2);
    // ok() knows the lengths of months and leap years: 2026-02-29 is refused, 2028-02-29 passes.
    if (!date.ok() || int(date.year()) < 1970 || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    // 1970-01-02T00:01:05Z gives 1 * 86400 + 0 + 60 + 5 = 86465; the 64-bit factor keeps the
    // product of the days from overflowing an int.
    return sys_days(date).time_since_epoch().count() * std::int64_t(86400) + hour * 3600 + minute * 60 + second;
}

std::int64_t currentRecordTime()
{
    using namespace std::chrono;
    return duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
}
