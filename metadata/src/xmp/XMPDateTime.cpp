/*
 * Parses and formats XMP date-time text. TDateTimeReader is a cursor over the text whose readers
 * move it only on success. TryParseXMPDateTime reads a four-digit year, then each finer part only
 * when its separator follows, raising Precision at each level. It reads a zone only after a time,
 * and encodes the result with the rounded milliseconds added last. FormatXMPDateTime goes the
 * other way, always at full millisecond precision, with a zone only when an offset is given.
 */
#include "kestrix/xmp/XMPDateTime.h"

#include "kestrix/platform/Text.h"

#include <cmath>
#include <cstdlib>

namespace Kestrix::Exif {

namespace {

// Reads the text from left to right; every reader consumes only on success.
class TDateTimeReader {
public:
    explicit TDateTimeReader(std::string_view text) : FText(text) {}

    // True once every character is consumed; the parser uses it both to decide whether a zone
    // follows the time and to refuse trailing text.
    bool AtEnd() const { return FPos == FText.size(); }

    bool Skip(char c) {
        if (FPos < FText.size() && FText[FPos] == c) {
            ++FPos;
            return true;
        }
        return false;
    }

    // Exactly `count` decimal digits.
    std::optional<int> Digits(std::size_t count) {
        // FPos never passes the size, so the subtraction cannot wrap; text too short for `count`
        // digits fails, and the position moves only after all digits pass.
        if (FText.size() - FPos < count) {
            return std::nullopt;
        }
        int value = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const char c = FText[FPos + i];
            if (c < '0' || c > '9') {
                return std::nullopt;
            }
            value = value * 10 + (c - '0');
        }
        FPos += count;
        return value;
    }

    // One or more digits after the decimal point, as milliseconds rounded to
    // the nearest (1000 when they round up to a whole second).
    std::optional<int> FractionMilliSeconds() {
        const std::size_t start = FPos;
        // All digits are consumed, however many, so a long fraction such as ".1234567" leaves
        // nothing behind for the end test.
        while (FPos < FText.size() && FText[FPos] >= '0' && FText[FPos] <= '9') {
            ++FPos;
        }
        if (FPos == start) {
            return std::nullopt;
        }
        // The first four digits decide: to the nearest millisecond, halves up.
        int tenthsOfMs = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const std::size_t at = start + i;
            // Missing digits count as zero: ".5" gives 5000 tenths of a millisecond, while
            // ".12345" gives 1234 and drops the fifth digit.
            tenthsOfMs = tenthsOfMs * 10 + (at < FPos ? FText[at] - '0' : 0);
        }
        // Adding 5 before dividing rounds halves up: 1235 gives 124, 5000 gives 500, and 9995
        // gives 1000.
        return (tenthsOfMs + 5) / 10;
    }

private:
    std::string_view FText;
    std::size_t FPos = 0;
};

// "Z", or a sign, two hour digits, ":" and two minute digits.
std::optional<int> ReadZone(TDateTimeReader& reader) {
    if (reader.Skip('Z')) {
        return 0;
    }
    int sign = 0;
    if (reader.Skip('+')) {
        sign = 1;
    } else if (reader.Skip('-')) {
        sign = -1;
    } else {
        return std::nullopt;
    }
    const auto hours = reader.Digits(2);
    if (!hours || !reader.Skip(':')) {
        return std::nullopt;
    }
    const auto minutes = reader.Digits(2);
    if (!minutes || *hours > 23 || *minutes > 59) {
        return std::nullopt;
    }
    return sign * (*hours * 60 + *minutes);
}

// The largest offset ReadZone can produce, 23:59; FormatXMPDateTime refuses anything beyond it.
constexpr int MaxUTCOffsetMinutes = 23 * 60 + 59;

} // namespace

std::optional<TXMPDateTime> TryParseXMPDateTime(std::string_view text) {
    TDateTimeReader reader(text);
    TXMPDateTime result;
    // A year alone leaves Precision at TXMPDateTime's default and the date at January 1.
    const auto year = reader.Digits(4);
    if (!year) {
        return std::nullopt;
    }
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int milliSecond = 0;
    if (reader.Skip('-')) {
        const auto m = reader.Digits(2);
        if (!m) {
            return std::nullopt;
        }
        month = *m;
        result.Precision = TXMPDateTimePrecision::dpMonth;
        if (reader.Skip('-')) {
            const auto d = reader.Digits(2);
            if (!d) {
                return std::nullopt;
            }
            day = *d;
            result.Precision = TXMPDateTimePrecision::dpDay;
            // A time is read only after a full date; "2020-05T10:00" stops before the T and then
            // fails the end test.
            if (reader.Skip('T')) {
                const auto h = reader.Digits(2);
                if (!h || !reader.Skip(':')) {
                    return std::nullopt;
                }
                const auto n = reader.Digits(2);
                if (!n) {
                    return std::nullopt;
                }
                hour = *h;
                minute = *n;
                result.Precision = TXMPDateTimePrecision::dpMinute;
                if (reader.Skip(':')) {
                    const auto s = reader.Digits(2);
                    if (!s) {
                        return std::nullopt;
                    }
                    second = *s;
                    result.Precision = TXMPDateTimePrecision::dpSecond;
                    if (reader.Skip('.')) {
                        const auto ms = reader.FractionMilliSeconds();
                        if (!ms) {
                            return std::nullopt;
                        }
                        milliSecond = *ms;
                        result.Precision = TXMPDateTimePrecision::dpFraction;
                    }
                }
                // A zone is looked for only when text remains after the time; without one,
                // UTCOffsetMinutes is not assigned.
                if (!reader.AtEnd()) {
                    result.UTCOffsetMinutes = ReadZone(reader);
                    if (!result.UTCOffsetMinutes) {
                        return std::nullopt;
                    }
                }
            }
        }
    }
    // Rejects leftovers such as a zone after a date without time, as in "2020-05-01Z".
    if (!reader.AtEnd()) {
        return std::nullopt;
    }
    // A fraction that rounds up to the next second is added after encoding.
    const auto value = TryEncodeDateTime(*year, month, day, hour, minute, second, 0);
    if (!value) {
        return std::nullopt;
    }
    // milliSecond may be 1000, as from ":59.9996", which is why it is added to the encoded value
    // instead of being passed to TryEncodeDateTime.
    result.Value = IncMilliSecond(*value, milliSecond);
    // Refused with the same test FormatXMPDateTime applies, so a value returned here can be
    // formatted again.
    if (DecodeDate(result.Value).Year == 0) {
        return std::nullopt;
    }
    return result;
}

// Always writes seconds and three millisecond digits, whatever precision the value was parsed
// with; an offset of -210 appends "-03:30" and 330 appends "+05:30".
std::optional<std::string> FormatXMPDateTime(TDateTime value, std::optional<int> utcOffsetMinutes) {
    const TDateTimeParts parts = DecodeDateTime(value);
    if (parts.Date.Year == 0 ||
        (utcOffsetMinutes && std::abs(*utcOffsetMinutes) > MaxUTCOffsetMinutes)) {
        return std::nullopt;
    }
    std::string text = Format("%04d-%02d-%02dT%02d:%02d:%02d.%03d", parts.Date.Year,
                              parts.Date.Month, parts.Date.Day, parts.Time.Hour, parts.Time.Minute,
                              parts.Time.Second, parts.Time.MilliSecond);
    if (utcOffsetMinutes) {
        // Hours and minutes both from the absolute offset, so that -03:30 keeps
        // its sign in one place.
        const int offset = std::abs(*utcOffsetMinutes);
        text += Format("%c%02d:%02d", *utcOffsetMinutes < 0 ? '-' : '+', offset / 60, offset % 60);
    }
    return text;
}

} // namespace Kestrix::Exif
