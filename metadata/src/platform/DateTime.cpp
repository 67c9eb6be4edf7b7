/*
 * Handles TDateTime values, doubles whose whole part counts days from 30 December 1899 and whose
 * fraction is the time of day. For negative days the fraction is applied away from zero: -1.25 is
 * 29 December 1899 at 06:00. Split and Join turn a value into a day number plus milliseconds and
 * back, while DaysFromCivil and CivilFromDays convert day numbers to and from calendar dates.
 * Around these sit encoding, decoding, millisecond shifts, text formatting and parsing, and
 * reading the local clock and UTC offset.
 */
#include "kestrix/platform/DateTime.h"

#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Messages.h"
#include "kestrix/platform/Text.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace Kestrix::Exif {

namespace {

// An integer day length, so that carries and remainders on milliseconds are exact.
constexpr std::int64_t MSecsPerDayInt = 86400000;

// Days from 1 January 1970 of a proleptic Gregorian date (H. Hinnant's algorithm).
constexpr std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so the leap day falls at its end and January and February
    // belong to the year before. Example: 2000-03-01 gives era 5, yoe 0 and doy 0, so 5 × 146097 −
    // 719468 = 11017.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The inverse of DaysFromCivil, working from the same March-based 400-year eras.
constexpr TDateParts CivilFromDays(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return {static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// Day number of the TDateTime zero day, measured from 1970; adding it converts a TDateTime day
// into a civil day number.
constexpr std::int64_t DeltaTo1899 = DaysFromCivil(1899, 12, 30);
constexpr std::int64_t FirstDay = DaysFromCivil(1, 1, 1) - DeltaTo1899;     // -693593
constexpr std::int64_t LastDay = DaysFromCivil(9999, 12, 31) - DeltaTo1899; // 2958465

// A TDateTime as a day number and the milliseconds into that day, rounded to
// the nearest millisecond (and carried into the next day when that rounds to 24:00).
struct TDayAndTime {
    std::int64_t Day;
    std::int64_t MilliSeconds;
};

TDayAndTime Split(TDateTime value) {
    // Milliseconds are rounded to the nearest whole one; a value that rounds up to a full day is
    // carried into the next day, away from zero, so 0.99999999999 becomes day 1 at 0 ms.
    const double day = std::trunc(value);
    auto ms = static_cast<std::int64_t>(std::llround(std::fabs(value - day) * MSecsPerDay));
    auto dayNumber = static_cast<std::int64_t>(day);
    if (ms >= MSecsPerDayInt) {
        ms -= MSecsPerDayInt;
        dayNumber += value < 0 ? -1 : 1;
    }
    return {dayNumber, ms};
}

TDateTime Join(std::int64_t day, std::int64_t milliSeconds) {
    const double time = static_cast<double>(milliSeconds) / MSecsPerDay;
    // Negative days take the time away from them, matching the encoding Split reads.
    return day < 0 ? static_cast<double>(day) - time : static_cast<double>(day) + time;
}

bool ValueInRange(TDateTime value) {
    // This rejects NaN, infinities and anything outside the first and last day before any
    // conversion to an integer. The bounds are exclusive at one day beyond each end, so every
    // fraction of the first and last day passes.
    return std::isfinite(value) && value > static_cast<double>(FirstDay - 1) &&
           value < static_cast<double>(LastDay + 1);
}

} // namespace

bool IsLeapYear(int year) {
    // The Gregorian rule: 1900 is not a leap year, 2000 is.
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInMonth(int year, int month) {
    static constexpr int Days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Returns 0 for a bad month, which makes every day fail the check in TryEncodeDate.
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && IsLeapYear(year) ? 29 : Days[month - 1];
}

std::optional<TDateTime> TryEncodeDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || day < 1 || day > DaysInMonth(year, month)) {
        return std::nullopt;
    }
    return static_cast<double>(
        DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
        DeltaTo1899);
}

std::optional<TDateTime> TryEncodeTime(int hour, int minute, int second, int milliSecond) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        milliSecond < 0 || milliSecond > 999) {
        return std::nullopt;
    }
    // Example: 12:30:00.500 is 45000500 ms, about 0.5208 of a day.
    const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + milliSecond;
    return static_cast<double>(ms) / MSecsPerDay;
}

std::optional<TDateTime> TryEncodeDateTime(int year, int month, int day, int hour, int minute,
                                           int second, int milliSecond) {
    // Both parts are checked, and an invalid part in either one gives no value.
    const auto date = TryEncodeDate(year, month, day);
    const auto time = TryEncodeTime(hour, minute, second, milliSecond);
    if (!date || !time) {
        return std::nullopt;
    }
    return ComposeDateTime(*date, *time);
}

TDateTime EncodeDate(int year, int month, int day) {
    if (const auto value = TryEncodeDate(year, month, day)) {
        return *value;
    }
    throw EConvertError(Consts::SDateEncodeError);
}

TDateTime EncodeTime(int hour, int minute, int second, int milliSecond) {
    if (const auto value = TryEncodeTime(hour, minute, second, milliSecond)) {
        return *value;
    }
    throw EConvertError(Consts::STimeEncodeError);
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int milliSecond) {
    // The date is encoded in its own statement, so an invalid date throws the date error even when
    // the time is also invalid.
    const TDateTime date = EncodeDate(year, month, day);
    return ComposeDateTime(date, EncodeTime(hour, minute, second, milliSecond));
}

TDateTime ComposeDateTime(TDateTime date, TDateTime time) {
    // Only the whole days of `date` and the fraction of `time` are kept, the fraction being taken
    // as a magnitude: date -2.0 with time 0.25 gives -2.25, 28 December 1899 at 06:00.
    const double day = std::trunc(date);
    const double timeOfDay = std::fabs(time - std::trunc(time));
    return day < 0 ? day - timeOfDay : day + timeOfDay;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
    if (!ValueInRange(value)) {
        return {};
    }
    const auto [day, ms] = Split(value);
    // Checked again after Split, because rounding can carry the last millisecond of 9999-12-31
    // past LastDay.
    if (day < FirstDay || day > LastDay) {
        return {};
    }
    TDateTimeParts parts;
    parts.Date = CivilFromDays(day + DeltaTo1899);
    // Example: 45000500 ms gives 12 h, 30 min, 0 s and 500 ms.
    parts.Time.Hour = static_cast<int>(ms / 3600000);
    parts.Time.Minute = static_cast<int>(ms / 60000 % 60);
    parts.Time.Second = static_cast<int>(ms / 1000 % 60);
    parts.Time.MilliSecond = static_cast<int>(ms % 1000);
    return parts;
}

TDateParts DecodeDate(TDateTime value) {
    return DecodeDateTime(value).Date;
}
TTimeParts DecodeTime(TDateTime value) {
    return DecodeDateTime(value).Time;
}

TDateTime DateOf(TDateTime value) {
    // Truncates without the rounding carry of Split, so within half a millisecond of midnight
    // DateOf keeps the earlier day while TimeOf gives 0.
    return std::trunc(value);
}

TDateTime TimeOf(TDateTime value) {
    return static_cast<double>(Split(value).MilliSeconds) / MSecsPerDay;
}

TDateTime IncMilliSecond(TDateTime value, std::int64_t milliSeconds) {
    // On a linear millisecond scale the day before 30 December 1899 is simply
    // day -1, so shifting works the same on both sides.
    const auto [day, ms] = Split(value);
    const std::int64_t linear = day * MSecsPerDayInt + ms + milliSeconds;
    std::int64_t newDay = linear / MSecsPerDayInt;
    std::int64_t newMs = linear % MSecsPerDayInt;
    // C++ division truncates toward zero, so negative remainders are moved into the day before.
    // Example: day 0 at 1000 ms shifted by -2000 gives linear -1000, newMs 86399000 and newDay -1,
    // which is 29 December 1899 at 23:59:59.
    if (newMs < 0) {
        newMs += MSecsPerDayInt;
        --newDay;
    }
    return Join(newDay, newMs);
}

TDateTime IncMinute(TDateTime value, std::int64_t minutes) {
    return IncMilliSecond(value, minutes * 60000);
}

std::string DateToStr(TDateTime value) {
    const TDateParts d = DecodeDate(value);
    // The year is zero-padded to four digits, so year 1 prints as 0001-01-01.
    return Format("%.4d-%.2d-%.2d", d.Year, d.Month, d.Day);
}

std::string TimeToStr(TDateTime value) {
    const TTimeParts t = DecodeTime(value);
    // Milliseconds are shown only when they are not zero.
    if (t.MilliSecond != 0) {
        return Format("%.2d:%.2d:%.2d.%.3d", t.Hour, t.Minute, t.Second, t.MilliSecond);
    }
    return Format("%.2d:%.2d:%.2d", t.Hour, t.Minute, t.Second);
}

std::string DateTimeToStr(TDateTime value) {
    const TTimeParts t = DecodeTime(value);
    // A time equal to default-constructed TTimeParts prints as the date alone.
    if (t == TTimeParts{}) {
        return DateToStr(value);
    }
    return DateToStr(value) + " " + TimeToStr(value);
}

namespace {

// Reads 1..maxDigits decimal digits.
bool ReadNumber(std::string_view& text, int maxDigits, int& value) {
    int digits = 0;
    value = 0;
    // Stops at maxDigits or at a non-digit and leaves the rest in `text`: "2024" read with 2
    // digits gives 20 and leaves "24".
    while (!text.empty() && digits < maxDigits && text.front() >= '0' && text.front() <= '9') {
        value = value * 10 + (text.front() - '0');
        text.remove_prefix(1);
        ++digits;
    }
    return digits > 0;
}

bool ReadChar(std::string_view& text, char c) {
    if (!text.empty() && text.front() == c) {
        text.remove_prefix(1);
        return true;
    }
    return false;
}

std::optional<TDateTime> ParseDate(std::string_view& text) {
    int year = 0, month = 0, day = 0;
    if (!ReadNumber(text, 4, year) || text.empty()) {
        return std::nullopt;
    }
    // The first separator must be repeated, so "2024-01/05" fails, and "20240105" fails because
    // the fifth character is not a separator.
    const char separator = text.front();
    if (separator != '-' && separator != '/' && separator != ':') {
        return std::nullopt;
    }
    text.remove_prefix(1);
    if (!ReadNumber(text, 2, month) || !ReadChar(text, separator) || !ReadNumber(text, 2, day)) {
        return std::nullopt;
    }
    return TryEncodeDate(year, month, day);
}

std::optional<TDateTime> ParseTime(std::string_view& text) {
    int hour = 0, minute = 0, second = 0, ms = 0;
    // Hours and minutes are required, seconds are optional, and a fraction is accepted only after
    // the seconds.
    if (!ReadNumber(text, 2, hour) || !ReadChar(text, ':') || !ReadNumber(text, 2, minute)) {
        return std::nullopt;
    }
    if (ReadChar(text, ':')) {
        if (!ReadNumber(text, 2, second)) {
            return std::nullopt;
        }
        if (ReadChar(text, '.')) {
            int fraction = 0;
            std::string_view digits = text;
            if (!ReadNumber(text, 9, fraction)) {
                return std::nullopt;
            }
            const auto count = static_cast<int>(digits.size() - text.size());
            // The fraction is scaled to milliseconds: ".5" gives 5 × 10² = 500 and ".1234" gives
            // 123.4, rounded to 123. With at most 9 digits the value fits in an int.
            ms = static_cast<int>(std::lround(fraction * std::pow(10.0, 3 - count)));
            // ".9996" rounds to 1000 and is held at 999 so TryEncodeTime accepts it.
            ms = ms > 999 ? 999 : ms;
        }
    }
    return TryEncodeTime(hour, minute, second, ms);
}

std::string_view TrimBlanks(std::string_view text) {
    // Any byte up to the space, control characters included, counts as a blank.
    while (!text.empty() && static_cast<unsigned char>(text.front()) <= ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') {
        text.remove_suffix(1);
    }
    return text;
}

} // namespace

std::optional<TDateTime> TryStrToDate(std::string_view text) {
    text = TrimBlanks(text);
    const auto date = ParseDate(text);
    // The whole trimmed text must be used up, so "2024-01-05x" gives nothing.
    return date && text.empty() ? date : std::nullopt;
}

std::optional<TDateTime> TryStrToTime(std::string_view text) {
    text = TrimBlanks(text);
    const auto time = ParseTime(text);
    return time && text.empty() ? time : std::nullopt;
}

std::optional<TDateTime> TryStrToDateTime(std::string_view text) {
    text = TrimBlanks(text);
    std::string_view rest = text;
    const auto date = ParseDate(rest);
    if (!date) {
        // Text without a date is tried as a time alone, whose value is a fraction of day 0.
        return TryStrToTime(text);
    }
    if (rest.empty()) {
        return date;
    }
    if (rest.front() != ' ' && rest.front() != 'T') {
        return std::nullopt;
    }
    rest.remove_prefix(1);
    // TryStrToTime trims again, so "2024-01-05  12:00" with two spaces still parses.
    const auto time = TryStrToTime(rest);
    if (!time) {
        return std::nullopt;
    }
    return ComposeDateTime(*date, *time);
}

namespace {

TDateTime FromLocalTm(const std::tm& local, int milliSecond) {
    // The tm fields count years from 1900 and months from 0. A leap second (tm_sec 60) is held at
    // 59, which EncodeTime accepts.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec, milliSecond);
}

} // namespace

TDateTime Now() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    // The milliseconds within the current second; the value is negative only before 1970, and is
    // then replaced by 0.
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() %
        1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    return FromLocalTm(local, static_cast<int>(ms < 0 ? 0 : ms));
}

TDateTime Date() {
    return DateOf(Now());
}

int LocalUTCOffsetMinutes() {
    const std::time_t seconds = std::time(nullptr);
    std::tm local{};
    localtime_r(&seconds, &local);
    // tm_gmtoff is in seconds east of UTC, so 3600 becomes 60 minutes.
    return static_cast<int>(local.tm_gmtoff / 60);
}

// Treats the value as local wall-clock time and lets mktime decide daylight saving (tm_isdst -1)
// to give the offset in force then; milliseconds are dropped. A value that does not decode (year
// 0) or a failed mktime gives the current offset instead.
int LocalUTCOffsetMinutesAt(TDateTime localValue) {
    const TDateTimeParts parts = DecodeDateTime(localValue);
    if (parts.Date.Year == 0) {
        return LocalUTCOffsetMinutes();
    }
    std::tm local{};
    local.tm_year = parts.Date.Year - 1900;
    local.tm_mon = parts.Date.Month - 1;
    local.tm_mday = parts.Date.Day;
    local.tm_hour = parts.Time.Hour;
    local.tm_min = parts.Time.Minute;
    local.tm_sec = parts.Time.Second;
    local.tm_isdst = -1;
    if (std::mktime(&local) == static_cast<std::time_t>(-1)) {
        return LocalUTCOffsetMinutes();
    }
    return static_cast<int>(local.tm_gmtoff / 60);
}

} // namespace Kestrix::Exif
