// The EXIF container's date-time properties, each mirrored into the XMP
// packet: DateTime, DateTimeOriginal and DateTimeDigitized with their
// sub-seconds, and the GPS date and time stamps, read as one UTC date-time or
// the time stamp's parts on their own.
#include "ExifTypedPropertySupport.h"
#include "kestrix/platform/Text.h"

#include <array>
#include <cmath>
#include <optional>
#include <string>

namespace Kestrix::Exif {

namespace {

using namespace TagIDs;
using namespace Detail;
using enum TExifSectionKind;

constexpr TXMPNamespace xsExif = TXMPNamespace::xsExif;

} // namespace

// Both writes run inside one AsOneChange call, so the EXIF tags and their XMP mirror change as a
// single step; the section, tag IDs, schema and XMP name all come from the property descriptor.
void Detail::WriteDate(TCustomExifData& data, const TDateProperty& property,
                       TDateTimeTagValue value) {
    AsOneChange(data, [&] {
        // SetDateTimeValue removes the main tag and any sub-second tag when the value is missing
        // or invalid; otherwise it writes the text form and the milliseconds.
        data.GetSection(property.Section)
            .SetDateTimeValue(property.Main, property.SubSeconds, value);
        data.GetXMPPacket().UpdateDateTimeProperty(property.Schema, property.XMPName, value, false);
    });
}

// "yyyy?mm?dd": any character between the numbers.
std::optional<TDateTime> Detail::GPSDate(const std::string& text) {
    // Only the length is checked; the characters at positions 4 and 7 may be anything, but all
    // eight digit positions must be decimal digits.
    if (text.size() != 10) {
        return std::nullopt;
    }
    // Reads a fixed-width run of digits by hand, so signs and spaces are refused; four digits at
    // most keep the result far below the int limit.
    const auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
        int value = 0;
        for (std::size_t i = at; i < at + length; ++i) {
            if (text[i] < '0' || text[i] > '9') {
                return std::nullopt;
            }
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    const auto year = number(0, 4);
    const auto month = number(5, 2);
    const auto day = number(8, 2);
    if (!year || !month || !day) {
        return std::nullopt;
    }
    const auto date = TryEncodeDate(*year, *month, *day);
    // TryEncodeDate refuses impossible months and days. A result of exactly 0 is also refused, so
    // that day reads as no date.
    if (!date || *date == 0) {
        return std::nullopt;
    }
    return date;
}

// Each of the three rational elements is checked before the division. The division truncates, so
// 59999/1000 seconds gives 59 and any fraction of a second is lost.
std::optional<TDateTime> Detail::GPSTime(const TExifSection& gps) {
    std::array<std::uint32_t, 3> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const TTiffLongWordFraction part =
            gps.GetFractionValue(ttGPSTimeStamp, static_cast<std::int32_t>(i));
        if (part.MissingOrInvalid()) {
            return std::nullopt;
        }
        parts[i] = part.Numerator / part.Denominator;
    }
    // The parts are unsigned, so only the upper bounds need checking; 24 hours or 60 minutes gives
    // no time.
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) {
        return std::nullopt;
    }
    return TryEncodeTime(static_cast<int>(parts[0]), static_cast<int>(parts[1]),
                         static_cast<int>(parts[2]), 0);
}

// A missing or invalid value removes both GPS tags and the XMP time stamp. Otherwise the date
// stamp is written as "yyyy:mm:dd" and the time stamp as three whole rationals, each over 1, which
// drops the milliseconds.
void Detail::WriteGPSDateTimeUTC(TCustomExifData& data, TDateTimeTagValue value) {
    AsOneChange(data, [&] {
        TExifSection& gps = data.GetSection(esGPS);
        if (value.MissingOrInvalid()) {
            gps.Remove({ttGPSDateStamp, ttGPSTimeStamp});
            data.GetXMPPacket().RemoveProperty(xsExif, "GPSTimeStamp");
            return;
        }
        const TDateTimeParts parts = DecodeDateTime(value.FValue);
        gps.SetStringValue(ttGPSDateStamp, Format("%.4d:%.2d:%.2d", parts.Date.Year,
                                                  parts.Date.Month, parts.Date.Day));
        const std::array<int, 3> time = {parts.Time.Hour, parts.Time.Minute, parts.Time.Second};
        for (std::size_t i = 0; i < time.size(); ++i) {
            gps.SetFractionValue(ttGPSTimeStamp, static_cast<std::int32_t>(i),
                                 {static_cast<std::uint32_t>(time[i]), 1});
        }
        data.GetXMPPacket().UpdateDateTimeProperty(xsExif, "GPSTimeStamp", value, false);
    });
}

namespace {

// onItsOwn is read before AsOneChange, so it reflects whether a caller was already updating when
// this write began.
void WriteGPSTimeElement(TCustomExifData& data, std::int32_t index, TTiffLongWordFraction value) {
    // The XMP time stamp holds date and time together: it is written whole by
    // GPSDateTimeUTC, and stale after a change of one part made on its own.
    const bool onItsOwn = !data.Updating();
    AsOneChange(data, [&] {
        data.GetSection(esGPS).SetFractionValue(ttGPSTimeStamp, index, value);
        if (onItsOwn) {
            data.GetXMPPacket().RemoveProperty(xsExif, "GPSTimeStamp");
        }
    });
}

} // namespace

// --- Date-times ------------------------------------------------------------------------

TDateTimeTagValue TCustomExifData::GetDateTime() const {
    return PropertySection(esGeneral).GetDateTimeValue(ttDateTime, ttSubsecTime);
}
// Writes only when the new value differs from what the getter reads, so an unchanged value leaves
// the tags and XMP untouched.
void TCustomExifData::SetDateTime(TDateTimeTagValue value) {
    if (!(value == GetDateTime())) {
        WriteDate(*this, DateTime, value);
    }
}
TDateTimeTagValue TCustomExifData::GetDateTimeOriginal() const {
    return PropertySection(esDetails).GetDateTimeValue(ttDateTimeOriginal, ttSubsecTimeOriginal);
}
void TCustomExifData::SetDateTimeOriginal(TDateTimeTagValue value) {
    if (!(value == GetDateTimeOriginal())) {
        WriteDate(*this, DateTimeOriginal, value);
    }
}
TDateTimeTagValue TCustomExifData::GetDateTimeDigitized() const {
    return PropertySection(esDetails).GetDateTimeValue(ttDateTimeDigitized, ttSubsecTimeDigitized);
}
void TCustomExifData::SetDateTimeDigitized(TDateTimeTagValue value) {
    if (!(value == GetDateTimeDigitized())) {
        WriteDate(*this, DateTimeDigitized, value);
    }
}

// All three setters run inside one AsOneChange, and each of them skips a tag that already holds
// the value.
void TCustomExifData::SetAllDateTimeValues(TDateTimeTagValue value) {
    AsOneChange(*this, [&] {
        SetDateTime(value);
        SetDateTimeOriginal(value);
        SetDateTimeDigitized(value);
    });
}

TDateTimeTagValue TCustomExifData::GetGPSDateTimeUTC() const {
    const TExifSection& gps = PropertySection(esGPS);
    const std::optional<TDateTime> date = GPSDate(gps.GetStringValue(ttGPSDateStamp));
    const std::optional<TDateTime> time = GPSTime(gps);
    // Without a usable time stamp, the date stamp alone is returned (midnight of that day), or an
    // empty value if there is no date either.
    if (!time) {
        return date ? TDateTimeTagValue(*date) : TDateTimeTagValue();
    }
    TDateTime day = 0;
    if (date) {
        day = *date;
    } else {
        // With a time but no date stamp, the day is taken from DateTime, or from DateTimeOriginal
        // when DateTime is missing; if neither is present, the result is empty.
        TDateTimeTagValue other = GetDateTime();
        if (other.MissingOrInvalid()) {
            other = GetDateTimeOriginal();
        }
        if (other.MissingOrInvalid()) {
            return {};
        }
        // std::trunc drops the time of day toward zero, so both 5.75 and -5.75 keep only their day
        // part.
        day = std::trunc(other.FValue);
    }
    // Date-time numbers before 30 December 1899 count their time backwards.
    return TDateTimeTagValue(day < 0 ? day - *time : day + *time);
}

void TCustomExifData::SetGPSDateTimeUTC(TDateTimeTagValue value) {
    // Compares with the combined read, which may have borrowed its day from DateTime; a value
    // equal to that read writes nothing.
    if (!(value == GetGPSDateTimeUTC())) {
        WriteGPSDateTimeUTC(*this, value);
    }
}

// --- GPS time stamp parts ----------------------------------------------------------

TTiffLongWordFraction TCustomExifData::GetGPSTimeStampHour() const {
    // The time stamp is a triple of rationals: element 0 is the hour, 1 the minute and 2 the
    // second.
    return PropertySection(esGPS).GetFractionValue(ttGPSTimeStamp, 0);
}
// A change made here outside an update drops the XMP GPSTimeStamp, because that stamp holds date
// and time together.
void TCustomExifData::SetGPSTimeStampHour(TTiffLongWordFraction value) {
    if (value != GetGPSTimeStampHour()) {
        WriteGPSTimeElement(*this, 0, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetGPSTimeStampMinute() const {
    return PropertySection(esGPS).GetFractionValue(ttGPSTimeStamp, 1);
}
void TCustomExifData::SetGPSTimeStampMinute(TTiffLongWordFraction value) {
    if (value != GetGPSTimeStampMinute()) {
        WriteGPSTimeElement(*this, 1, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetGPSTimeStampSecond() const {
    return PropertySection(esGPS).GetFractionValue(ttGPSTimeStamp, 2);
}
void TCustomExifData::SetGPSTimeStampSecond(TTiffLongWordFraction value) {
    if (value != GetGPSTimeStampSecond()) {
        WriteGPSTimeElement(*this, 2, value);
    }
}

} // namespace Kestrix::Exif
