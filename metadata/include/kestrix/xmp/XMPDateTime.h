// Dates and times as XMP text (a subset of ISO 8601): "YYYY", "YYYY-MM",
// "YYYY-MM-DD", or a date followed by "Thh:mm", "Thh:mm:ss" or "Thh:mm:ss.s"
// (one or more fraction digits), each time optionally followed by its zone:
// "Z", "+hh:mm" or "-hh:mm".
#pragma once

#include "kestrix/platform/DateTime.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kestrix::Exif {

enum class TXMPDateTimePrecision : std::uint8_t {
    dpYear,
    dpMonth,
    dpDay,
    dpMinute,
    dpSecond,
    dpFraction, // fractions of a second, kept to the millisecond
};

struct TXMPDateTime {
    // The date and clock time as written (not moved to UTC); parts the text
    // leaves out count as the first month or day and as 0.
    TDateTime Value = 0;
    TXMPDateTimePrecision Precision = TXMPDateTimePrecision::dpYear;
    // Minutes ahead of UTC ("Z" is 0); none when the text gives no zone.
    std::optional<int> UTCOffsetMinutes;
};

// Every form above; nothing for other text, for parts out of range (month 13,
// 24:00, an offset of 24 hours) and for years outside 1..9999.
std::optional<TXMPDateTime> TryParseXMPDateTime(std::string_view text);

// "yyyy-mm-ddThh:nn:ss.zzz" (milliseconds always written), then "+hh:mm" or
// "-hh:mm" when an offset is given ("+00:00" for UTC). Nothing for a value
// outside years 1..9999 or an offset of a day or more.
std::optional<std::string> FormatXMPDateTime(TDateTime value,
                                             std::optional<int> utcOffsetMinutes = std::nullopt);

} // namespace Kestrix::Exif
