// The EXIF container's typed properties: date-times, fractions, enumerations
// and numbers over their tags, each mirrored into the XMP packet, and the
// bulk operations Rewrite and SetAllDateTimeValues.
#include "ExifPropertySupport.h"
#include "ExifValueObjectSupport.h"
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifPropertyTagIDs.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/platform/DateTime.h"
#include "kestrix/platform/Text.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <string>

namespace Kestrix::Exif {

namespace {

using namespace TagIDs;
using namespace Detail;
using enum TExifSectionKind;

// Shorthand for the EXIF XMP schema used by the mirrors below.
constexpr TXMPNamespace xsExif = TXMPNamespace::xsExif;

// The XMP text of a number: its decimal digits, or the empty text when the value is missing, so a
// removed tag hands its mirror an empty text.
std::string DecimalOrEmpty(bool missing, std::int64_t value) {
    return missing ? std::string() : std::to_string(value);
}

// --- Date-times

struct TDateProperty {
    // The section holding both tags, passed to GetSection for writing and PropertySection for
    // reading.
    TExifSectionKind Section;
    // Main and SubSeconds are the two tags that the section's GetDateTimeValue and
    // SetDateTimeValue take together for one value.
    TTiffTagID Main;
    TTiffTagID SubSeconds;
    // Schema and XMPName name the XMP property the value is mirrored to.
    TXMPKnownNamespace Schema;
    std::string_view XMPName;
};

// DateTime sits in the general section and mirrors to the TIFF schema; the original and digitized
// times sit in the details section and mirror to the EXIF schema.
constexpr TDateProperty DateTime{esGeneral, ttDateTime, ttSubsecTime, TXMPNamespace::xsTIFF,
                                 "DateTime"};
constexpr TDateProperty DateTimeOriginal{esDetails, ttDateTimeOriginal, ttSubsecTimeOriginal,
                                         xsExif, "DateTimeOriginal"};
constexpr TDateProperty DateTimeDigitized{esDetails, ttDateTimeDigitized, ttSubsecTimeDigitized,
                                          xsExif, "DateTimeDigitized"};

// Tag and XMP mirror are written inside one AsOneChange, the pattern every Write helper in this
// file follows.
void WriteDate(TCustomExifData& data, const TDateProperty& property, TDateTimeTagValue value) {
    AsOneChange(data, [&] {
        data.GetSection(property.Section)
            .SetDateTimeValue(property.Main, property.SubSeconds, value);
        data.GetXMPPacket().UpdateDateTimeProperty(property.Schema, property.XMPName, value, false);
    });
}

// --- Fractions

struct TFractionProperty {
    TExifSectionKind Section;
    TTiffTagID ID;
    // ExposureIndex and FocalLength keep NoMirror and are given no XMP property name here.
    TMirror XMP = NoMirror;
};

constexpr TFractionProperty ApertureValue{esDetails, ttApertureValue, {xsExif, "ApertureValue"}};
constexpr TFractionProperty CompressedBitsPerPixel{
    esDetails, ttCompressedBitsPerPixel, {xsExif, "CompressedBitsPerPixel"}};
constexpr TFractionProperty DigitalZoomRatio{
    esDetails, ttDigitalZoomRatio, {xsExif, "DigitalZoomRatio"}};
constexpr TFractionProperty ExposureIndex{esDetails, ttExposureIndex};
constexpr TFractionProperty ExposureTime{esDetails, ttExposureTime, {xsExif, "ExposureTime"}};
constexpr TFractionProperty FNumber{esDetails, ttFNumber, {xsExif, "FNumber"}};
constexpr TFractionProperty FocalLength{esDetails, ttFocalLength};
constexpr TFractionProperty MaxApertureValue{
    esDetails, ttMaxApertureValue, {xsExif, "MaxApertureValue"}};
constexpr TFractionProperty SubjectDistance{
    esDetails, ttSubjectDistance, {xsExif, "SubjectDistance"}};
constexpr TFractionProperty BrightnessValue{
    esDetails, ttBrightnessValue, {xsExif, "BrightnessValue"}};
constexpr TFractionProperty ExposureBiasValue{
    esDetails, ttExposureBiasValue, {xsExif, "ExposureBiasValue"}};
constexpr TFractionProperty ShutterSpeedValue{
    esDetails, ttShutterSpeedValue, {xsExif, "ShutterSpeedValue"}};
constexpr TFractionProperty GPSAltitude{esGPS, ttGPSAltitude, {xsExif, "GPSAltitude"}};
constexpr TFractionProperty GPSDOP{esGPS, ttGPSDOP, {xsExif, "GPSDOP"}};
constexpr TFractionProperty GPSSpeed{esGPS, ttGPSSpeed, {xsExif, "GPSSpeed"}};
constexpr TFractionProperty GPSTrack{esGPS, ttGPSTrack, {xsExif, "GPSTrack"}};
constexpr TFractionProperty GPSImgDirection{esGPS, ttGPSImgDirection, {xsExif, "GPSImgDirection"}};
constexpr TFractionProperty GPSDestBearing{esGPS, ttGPSDestBearing, {xsExif, "GPSDestBearing"}};
constexpr TFractionProperty GPSDestDistance{esGPS, ttGPSDestDistance, {xsExif, "GPSDestDistance"}};

// Rewrite refreshes only the fraction properties listed here: unsigned ones are read as they are,
// signed ones through AsSigned.
constexpr std::array UnsignedFractions = {&ApertureValue,    &CompressedBitsPerPixel,
                                          &DigitalZoomRatio, &ExposureIndex,
                                          &ExposureTime,     &FNumber,
                                          &FocalLength,      &MaxApertureValue,
                                          &SubjectDistance,  &GPSAltitude,
                                          &GPSDOP,           &GPSSpeed,
                                          &GPSTrack,         &GPSImgDirection,
                                          &GPSDestBearing,   &GPSDestDistance};
// These three are stored as signed rationals; their getters read the unsigned fraction and
// reinterpret it.
constexpr std::array SignedFractions = {&BrightnessValue, &ExposureBiasValue, &ShutterSpeedValue};

// A bit-for-bit reinterpretation of each half as 32-bit signed: a numerator of 0xFFFFFFFF becomes
// -1, so 0xFFFFFFFF/2 reads as -1/2.
TTiffLongIntFraction AsSigned(TTiffLongWordFraction value) {
    return {static_cast<std::int32_t>(value.Numerator),
            static_cast<std::int32_t>(value.Denominator)};
}

// Unsigned values go through SetFractionValue on element 0, and the XMP mirror takes the
// fraction's AsString text.
void WriteFraction(TCustomExifData& data, const TFractionProperty& property,
                   TTiffLongWordFraction value) {
    AsOneChange(data, [&] {
        data.GetSection(property.Section).SetFractionValue(property.ID, 0, value);
        Mirror(data.GetXMPPacket(), property.XMP, value.AsString());
    });
}

// The signed overload differs only in storing through SetSignedFractionValue.
void WriteFraction(TCustomExifData& data, const TFractionProperty& property,
                   TTiffLongIntFraction value) {
    AsOneChange(data, [&] {
        data.GetSection(property.Section).SetSignedFractionValue(property.ID, 0, value);
        Mirror(data.GetXMPPacket(), property.XMP, value.AsString());
    });
}

// --- Word enumerations and numbers

// A word enumeration whose ordinal is the stored value.
struct TWordProperty {
    TExifSectionKind Section;
    TTiffTagID ID;
    std::uint16_t Last; // the last valid value
    TMirror XMP = NoMirror;
};

// The public enumerated properties: the tag's value, -1 missing.
struct TCodeProperty {
    TTiffTagID ID;
    // Last bounds ReadCode's range check when enums must be in range. A Last of exactly 255 also
    // makes ReadCode check the whole word instead of its low byte.
    std::int32_t Last; // the last valid value
    std::string_view XMPName;
    // Details by default; only GPSAltitudeRef and GPSDifferential name the GPS section.
    TExifSectionKind Section = esDetails;
};

constexpr TCodeProperty Contrast{ttContrast, 2, "Contrast"};
constexpr TCodeProperty CustomRendered{ttCustomRendered, 1, "CustomRendered"};
constexpr TCodeProperty ExposureMode{ttExposureMode, 2, "ExposureMode"};
constexpr TCodeProperty ExposureProgram{ttExposureProgram, 8, "ExposureProgram"};
constexpr TCodeProperty GainControl{ttGainControl, 4, "GainControl"};
// LightSource is the only code property with Last 255, so it alone is range-checked and tested for
// the unset marker on its full 16-bit word.
constexpr TCodeProperty LightSource{ttLightSource, 255, "LightSource"};
constexpr TCodeProperty MeteringMode{ttMeteringMode, 6, "MeteringMode"};
constexpr TCodeProperty Saturation{ttSaturation, 2, "Saturation"};
constexpr TCodeProperty SceneCaptureType{ttSceneCaptureType, 3, "SceneCaptureType"};
constexpr TCodeProperty SensingMethod{ttSensingMethod, 8, "SensingMethod"};
constexpr TCodeProperty Sharpness{ttSharpness, 2, "Sharpness"};
constexpr TCodeProperty SubjectDistanceRange{ttSubjectDistanceRange, 3, "SubjectDistanceRange"};
// GPSAltitudeRef is the one code property stored as a BYTE; ReadCode and WriteCode pick it out by
// its ID.
constexpr TCodeProperty GPSAltitudeRef{ttGPSAltitudeRef, 1, "GPSAltitudeRef", esGPS};
constexpr TCodeProperty GPSDifferential{ttGPSDifferential, 1, "GPSDifferential", esGPS};

// Every code property declared above, in the order Rewrite refreshes them.
constexpr std::array CodeProperties = {
    &Contrast,    &CustomRendered,       &ExposureMode,   &ExposureProgram,  &GainControl,
    &LightSource, &MeteringMode,         &Saturation,     &SceneCaptureType, &SensingMethod,
    &Sharpness,   &SubjectDistanceRange, &GPSAltitudeRef, &GPSDifferential};

// Returns the stored value, or -1 for a missing tag, for the unset marker, or, with ensureInRange,
// for a value past Last.
std::int32_t ReadCode(const TExifSection& section, const TCodeProperty& property,
                      bool ensureInRange) {
    if (property.ID == ttGPSAltitudeRef) {
        std::uint8_t byte = 0;
        // For the byte tag, 0xFF is the unset marker and is checked even without ensureInRange.
        // With ensureInRange, a byte of 2 also gives -1, since Last is 1.
        if (!section.TryGetByteValue(property.ID, 0, byte) || byte == 0xFF ||
            (ensureInRange && byte > property.Last)) {
            return -1;
        }
        return byte;
    }
    std::uint16_t word = 0;
    if (!section.TryGetWordValue(property.ID, 0, word)) {
        return -1;
    }
    // LightSource takes values up to 255: its whole word counts, elsewhere the
    // low byte does.
    const std::uint16_t checked = property.Last == 255 ? word : (word & 0xFF);
    // The marker matches the width being checked. For Contrast a word of 0x01FF has the low byte
    // 0xFF and reads -1, while LightSource treats only 0xFFFF as unset.
    const std::uint16_t unset = property.Last == 255 ? 0xFFFF : 0xFF;
    if (checked == unset || (ensureInRange && checked > property.Last)) {
        return -1;
    }
    // The full word comes back even when only its low byte was checked. Contrast stored as 0x0102
    // passes with low byte 2 and reads 258, while LightSource's 0x0102 is checked as 258 and gives
    // -1 when enums must be in range.
    return word;
}

// -1 removes the tag. Other values are cut to the tag's width, so 300 written to GPSAltitudeRef
// stores the byte 44 while the XMP text says 300.
void WriteCode(TCustomExifData& data, const TCodeProperty& property, std::int32_t value) {
    AsOneChange(data, [&] {
        TExifSection& section = data.GetSection(property.Section);
        const bool missing = value == -1;
        if (missing) {
            section.Remove(property.ID);
        } else if (property.ID == ttGPSAltitudeRef) {
            section.SetByteValue(property.ID, 0, static_cast<std::uint8_t>(value));
        } else {
            section.SetWordValue(property.ID, 0, static_cast<std::uint16_t>(value));
        }
        data.GetXMPPacket().UpdateProperty(xsExif, property.XMPName,
                                           DecimalOrEmpty(missing, value));
    });
}

// --- GPS references: a letter each

struct TLetterProperty {
    TTiffTagID ID;
    std::string_view Letters; // by ordinal, from 1
    std::string_view XMPName;
};

// Letters gives each ordinal its code, counting from 1: for GPSSpeedRef, ordinal 1 is K, 2 is M
// and 3 is N, and ordinal 0 means none.
constexpr TLetterProperty GPSStatus{ttGPSStatus, "AV", "GPSStatus"};
constexpr TLetterProperty GPSMeasureMode{ttGPSMeasureMode, "23", "GPSMeasureMode"};
constexpr TLetterProperty GPSSpeedRef{ttGPSSpeedRef, "KMN", "GPSSpeedRef"};
constexpr TLetterProperty GPSTrackRef{ttGPSTrackRef, "TM", "GPSTrackRef"};
constexpr TLetterProperty GPSImgDirectionRef{ttGPSImgDirectionRef, "TM", "GPSImgDirectionRef"};
constexpr TLetterProperty GPSDestBearingRef{ttGPSDestBearingRef, "TM", "GPSDestBearingRef"};
constexpr TLetterProperty GPSDestDistanceRef{ttGPSDestDistanceRef, "KMN", "GPSDestDistanceRef"};

constexpr std::array LetterProperties = {
    &GPSStatus,          &GPSMeasureMode,    &GPSSpeedRef,       &GPSTrackRef,
    &GPSImgDirectionRef, &GPSDestBearingRef, &GPSDestDistanceRef};

// Only the first character counts, upper-cased, so a stored "k" or "Km" reads as GPSSpeedRef
// ordinal 1. An empty text, or a letter outside the list, reads 0.
std::uint8_t ReadLetter(const TExifSection& gps, const TLetterProperty& property) {
    const std::string text = gps.GetStringValue(property.ID);
    if (text.empty()) {
        return 0;
    }
    const std::size_t at = property.Letters.find(UpperCase(text.substr(0, 1))[0]);
    return at == std::string_view::npos ? 0 : static_cast<std::uint8_t>(at + 1);
}

void WriteLetter(TCustomExifData& data, const TLetterProperty& property, std::uint8_t ordinal) {
    // Ordinal 0, or one past the end of the list, writes the empty text to tag and mirror alike;
    // ordinal 4 for the three-letter GPSSpeedRef counts as none.
    const std::string text = ordinal == 0 || ordinal > property.Letters.size()
                                 ? std::string()
                                 : std::string(1, property.Letters[ordinal - 1]);
    AsOneChange(data, [&] {
        data.GetSection(esGPS).SetStringValue(property.ID, text);
        data.GetXMPPacket().UpdateProperty(xsExif, property.XMPName, text);
    });
}

// --- GPS date and time

// "yyyy?mm?dd": any character between the numbers.
std::optional<TDateTime> GPSDate(const std::string& text) {
    // Exactly ten characters are required, so a date written with a one-digit month or day, or
    // with text after it, reads as missing.
    if (text.size() != 10) {
        return std::nullopt;
    }
    // Reads a run of decimal digits at a fixed offset; any non-digit in that run makes the whole
    // date missing.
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
    // Calendar checking is left to TryEncodeDate, so month 13, or day 31 in a 30-day month, gives
    // no date. An encoded value of exactly 0 is refused as well.
    const auto date = TryEncodeDate(*year, *month, *day);
    if (!date || *date == 0) {
        return std::nullopt;
    }
    return date;
}

std::optional<TDateTime> GPSTime(const TExifSection& gps) {
    std::array<std::uint32_t, 3> parts{};
    // Each of the three GPSTimeStamp elements is a fraction cut to whole units by integer
    // division: 59/2 gives 29, and 1/3 gives 0.
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const TTiffLongWordFraction part =
            gps.GetFractionValue(ttGPSTimeStamp, static_cast<std::int32_t>(i));
        // One missing or invalid element makes the whole time missing.
        if (part.MissingOrInvalid()) {
            return std::nullopt;
        }
        parts[i] = part.Numerator / part.Denominator;
    }
    // The range is checked before encoding, so hour 24 or second 60 gives no time and a
    // leap-second stamp reads as none.
    if (parts[0] > 23 || parts[1] > 59 || parts[2] > 59) {
        return std::nullopt;
    }
    // Milliseconds are always 0, since the fractional parts were dropped above.
    return TryEncodeTime(static_cast<int>(parts[0]), static_cast<int>(parts[1]),
                         static_cast<int>(parts[2]), 0);
}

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

void WriteColorSpace(TCustomExifData& data, std::int32_t value) {
    AsOneChange(data, [&] {
        // 0 removes the tag. Other values are cut to 16 bits, so 0x10001 stores 1 while the mirror
        // reads 65537.
        if (value == 0) {
            data.GetSection(esDetails).Remove(ttColorSpace);
        } else {
            data.GetSection(esDetails).SetWordValue(ttColorSpace, 0,
                                                    static_cast<std::uint16_t>(value));
        }
        data.GetXMPPacket().UpdateProperty(xsExif, "ColorSpace", DecimalOrEmpty(value == 0, value));
    });
}

void WriteFocalLengthIn35mmFilm(TCustomExifData& data, TWordTagValue value) {
    AsOneChange(data, [&] {
        // A missing or invalid value removes the tag and hands the mirror the empty text;
        // otherwise the mirror gets the plain number.
        if (value.MissingOrInvalid()) {
            data.GetSection(esDetails).Remove(ttFocalLengthIn35mmFilm);
        } else {
            data.GetSection(esDetails).SetWordValue(ttFocalLengthIn35mmFilm, 0, value.FValue);
        }
        data.GetXMPPacket().UpdateProperty(xsExif, "FocalLengthIn35mmFilm",
                                           DecimalOrEmpty(value.MissingOrInvalid(), value.FValue));
    });
}

// The tag's further elements (the size of the area around the point) stay.
void WriteSubjectLocation(TCustomExifData& data, TSmallPoint value) {
    AsOneChange(data, [&] {
        TExifSection& details = data.GetSection(esDetails);
        // The point (0,0) counts as none: the whole tag goes, further elements included, and the
        // XMP sequence is removed.
        if (value == TSmallPoint{}) {
            details.Remove(ttSubjectLocation);
            data.GetXMPPacket().RemoveProperty(xsExif, "SubjectLocation");
            return;
        }
        // Only elements 0 and 1 are rewritten. A negative coordinate is stored as its 16-bit two's
        // complement, so x = -1 becomes 0xFFFF, while the XMP text stays "-1".
        details.SetWordValue(ttSubjectLocation, 0, static_cast<std::uint16_t>(value.x));
        details.SetWordValue(ttSubjectLocation, 1, static_cast<std::uint16_t>(value.y));
        // The XMP property is an ordered sequence of two decimal texts, x then y.
        const std::string point[] = {std::to_string(value.x), std::to_string(value.y)};
        data.GetXMPPacket().UpdateSeqProperty(xsExif, "SubjectLocation", point);
    });
}

void WriteGPSDateTimeUTC(TCustomExifData& data, TDateTimeTagValue value) {
    AsOneChange(data, [&] {
        TExifSection& gps = data.GetSection(esGPS);
        // A missing value removes both GPS tags and the XMP time stamp together, so neither half
        // of the pair is left behind.
        if (value.MissingOrInvalid()) {
            gps.Remove({ttGPSDateStamp, ttGPSTimeStamp});
            data.GetXMPPacket().RemoveProperty(xsExif, "GPSTimeStamp");
            return;
        }
        const TDateTimeParts parts = DecodeDateTime(value.FValue);
        // The date is zero-padded into the colon-separated form that GPSDate reads back.
        gps.SetStringValue(ttGPSDateStamp, Format("%.4d:%.2d:%.2d", parts.Date.Year,
                                                  parts.Date.Month, parts.Date.Day));
        // Hours, minutes and seconds are written as whole numbers over 1, for example 7/1. The
        // value's milliseconds reach only the XMP time stamp, which takes the full value.
        const std::array<int, 3> time = {parts.Time.Hour, parts.Time.Minute, parts.Time.Second};
        for (std::size_t i = 0; i < time.size(); ++i) {
            gps.SetFractionValue(ttGPSTimeStamp, static_cast<std::int32_t>(i),
                                 {static_cast<std::uint32_t>(time[i]), 1});
        }
        data.GetXMPPacket().UpdateDateTimeProperty(xsExif, "GPSTimeStamp", value, false);
    });
}

} // namespace

// --- Date-times ------------------------------------------------------------------------

TDateTimeTagValue TCustomExifData::GetDateTime() const {
    return PropertySection(esGeneral).GetDateTimeValue(ttDateTime, ttSubsecTime);
}
void TCustomExifData::SetDateTime(TDateTimeTagValue value) {
    // Writes only on a change, judged against the getter's reading, so an equal value leaves tags
    // and XMP untouched; the setters below follow the same pattern.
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

// Each setter still makes its own comparison, so a date-time that already equals value is skipped
// while the others change.
void TCustomExifData::SetAllDateTimeValues(TDateTimeTagValue value) {
    AsOneChange(*this, [&] {
        SetDateTime(value);
        SetDateTimeOriginal(value);
        SetDateTimeDigitized(value);
    });
}

TDateTimeTagValue TCustomExifData::GetGPSDateTimeUTC() const {
    const TExifSection& gps = PropertySection(esGPS);
    // Date and time are read separately from their GPS tags, and either may be missing on its own.
    const std::optional<TDateTime> date = GPSDate(gps.GetStringValue(ttGPSDateStamp));
    const std::optional<TDateTime> time = GPSTime(gps);
    // Without a valid time, the GPS date alone comes back with no time part, or nothing if there
    // is no date either.
    if (!time) {
        return date ? TDateTimeTagValue(*date) : TDateTimeTagValue();
    }
    // A time with no GPS date takes its day from DateTime, or from DateTimeOriginal when DateTime
    // is missing; with neither, there is no value.
    TDateTime day = 0;
    if (date) {
        day = *date;
    } else {
        TDateTimeTagValue other = GetDateTime();
        if (other.MissingOrInvalid()) {
            other = GetDateTimeOriginal();
        }
        if (other.MissingOrInvalid()) {
            return {};
        }
        // trunc keeps only the day: 40000.75 gives 40000, and -3.25 gives -3, to which a time of
        // 0.5 is then applied backwards to give -3.5.
        day = std::trunc(other.FValue);
    }
    // Date-time numbers before 30 December 1899 count their time backwards.
    return TDateTimeTagValue(day < 0 ? day - *time : day + *time);
}

void TCustomExifData::SetGPSDateTimeUTC(TDateTimeTagValue value) {
    // The comparison is against the combined reading, which may borrow its day from another date.
    // An equal value writes nothing, even when the GPS date tag itself is missing.
    if (!(value == GetGPSDateTimeUTC())) {
        WriteGPSDateTimeUTC(*this, value);
    }
}

// --- Fractions -------------------------------------------------------------------------

TTiffLongWordFraction TCustomExifData::GetApertureValue() const {
    // Reads element 0 of the tag from the property's section; how a missing tag reads is up to
    // GetFractionValue.
    return PropertySection(ApertureValue.Section).GetFractionValue(ApertureValue.ID, 0);
}
void TCustomExifData::SetApertureValue(TTiffLongWordFraction value) {
    if (value != GetApertureValue()) {
        WriteFraction(*this, ApertureValue, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetCompressedBitsPerPixel() const {
    return PropertySection(CompressedBitsPerPixel.Section)
        .GetFractionValue(CompressedBitsPerPixel.ID, 0);
}
void TCustomExifData::SetCompressedBitsPerPixel(TTiffLongWordFraction value) {
    if (value != GetCompressedBitsPerPixel()) {
        WriteFraction(*this, CompressedBitsPerPixel, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetDigitalZoomRatio() const {
    return PropertySection(DigitalZoomRatio.Section).GetFractionValue(DigitalZoomRatio.ID, 0);
}
void TCustomExifData::SetDigitalZoomRatio(TTiffLongWordFraction value) {
    if (value != GetDigitalZoomRatio()) {
        WriteFraction(*this, DigitalZoomRatio, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetExposureIndex() const {
    return PropertySection(ExposureIndex.Section).GetFractionValue(ExposureIndex.ID, 0);
}
void TCustomExifData::SetExposureIndex(TTiffLongWordFraction value) {
    if (value != GetExposureIndex()) {
        WriteFraction(*this, ExposureIndex, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetExposureTime() const {
    return PropertySection(ExposureTime.Section).GetFractionValue(ExposureTime.ID, 0);
}
void TCustomExifData::SetExposureTime(TTiffLongWordFraction value) {
    if (value != GetExposureTime()) {
        WriteFraction(*this, ExposureTime, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetFNumber() const {
    return PropertySection(FNumber.Section).GetFractionValue(FNumber.ID, 0);
}
void TCustomExifData::SetFNumber(TTiffLongWordFraction value) {
    if (value != GetFNumber()) {
        WriteFraction(*this, FNumber, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetFocalLength() const {
    return PropertySection(FocalLength.Section).GetFractionValue(FocalLength.ID, 0);
}
void TCustomExifData::SetFocalLength(TTiffLongWordFraction value) {
    if (value != GetFocalLength()) {
        WriteFraction(*this, FocalLength, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetMaxApertureValue() const {
    return PropertySection(MaxApertureValue.Section).GetFractionValue(MaxApertureValue.ID, 0);
}
void TCustomExifData::SetMaxApertureValue(TTiffLongWordFraction value) {
    if (value != GetMaxApertureValue()) {
        WriteFraction(*this, MaxApertureValue, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetSubjectDistance() const {
    return PropertySection(SubjectDistance.Section).GetFractionValue(SubjectDistance.ID, 0);
}
void TCustomExifData::SetSubjectDistance(TTiffLongWordFraction value) {
    if (value != GetSubjectDistance()) {
        WriteFraction(*this, SubjectDistance, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetGPSAltitude() const {
    return PropertySection(GPSAltitude.Section).GetFractionValue(GPSAltitude.ID, 0);
}
void TCustomExifData::SetGPSAltitude(TTiffLongWordFraction value) {
    if (value != GetGPSAltitude()) {
        WriteFraction(*this, GPSAltitude, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetGPSDOP() const {
    return PropertySection(GPSDOP.Section).GetFractionValue(GPSDOP.ID, 0);
}
void TCustomExifData::SetGPSDOP(TTiffLongWordFraction value) {
    if (value != GetGPSDOP()) {
        WriteFraction(*this, GPSDOP, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetGPSSpeed() const {
    return PropertySection(GPSSpeed.Section).GetFractionValue(GPSSpeed.ID, 0);
}
void TCustomExifData::SetGPSSpeed(TTiffLongWordFraction value) {
    if (value != GetGPSSpeed()) {
        WriteFraction(*this, GPSSpeed, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetGPSTrack() const {
    return PropertySection(GPSTrack.Section).GetFractionValue(GPSTrack.ID, 0);
}
void TCustomExifData::SetGPSTrack(TTiffLongWordFraction value) {
    if (value != GetGPSTrack()) {
        WriteFraction(*this, GPSTrack, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetGPSImgDirection() const {
    return PropertySection(GPSImgDirection.Section).GetFractionValue(GPSImgDirection.ID, 0);
}
void TCustomExifData::SetGPSImgDirection(TTiffLongWordFraction value) {
    if (value != GetGPSImgDirection()) {
        WriteFraction(*this, GPSImgDirection, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetGPSDestBearing() const {
    return PropertySection(GPSDestBearing.Section).GetFractionValue(GPSDestBearing.ID, 0);
}
void TCustomExifData::SetGPSDestBearing(TTiffLongWordFraction value) {
    if (value != GetGPSDestBearing()) {
        WriteFraction(*this, GPSDestBearing, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetGPSDestDistance() const {
    return PropertySection(GPSDestDistance.Section).GetFractionValue(GPSDestDistance.ID, 0);
}
void TCustomExifData::SetGPSDestDistance(TTiffLongWordFraction value) {
    if (value != GetGPSDestDistance()) {
        WriteFraction(*this, GPSDestDistance, value);
    }
}

TTiffLongIntFraction TCustomExifData::GetBrightnessValue() const {
    // Read as unsigned, then reinterpreted: a stored numerator of 0xFFFFFFFE over 3 reads as -2/3.
    return AsSigned(
        PropertySection(BrightnessValue.Section).GetFractionValue(BrightnessValue.ID, 0));
}
void TCustomExifData::SetBrightnessValue(TTiffLongIntFraction value) {
    if (value != GetBrightnessValue()) {
        WriteFraction(*this, BrightnessValue, value);
    }
}

TTiffLongIntFraction TCustomExifData::GetExposureBiasValue() const {
    return AsSigned(
        PropertySection(ExposureBiasValue.Section).GetFractionValue(ExposureBiasValue.ID, 0));
}
void TCustomExifData::SetExposureBiasValue(TTiffLongIntFraction value) {
    if (value != GetExposureBiasValue()) {
        WriteFraction(*this, ExposureBiasValue, value);
    }
}

TTiffLongIntFraction TCustomExifData::GetShutterSpeedValue() const {
    return AsSigned(
        PropertySection(ShutterSpeedValue.Section).GetFractionValue(ShutterSpeedValue.ID, 0));
}
void TCustomExifData::SetShutterSpeedValue(TTiffLongIntFraction value) {
    if (value != GetShutterSpeedValue()) {
        WriteFraction(*this, ShutterSpeedValue, value);
    }
}

TTiffLongWordFraction TCustomExifData::GetGPSTimeStampHour() const {
    return PropertySection(esGPS).GetFractionValue(ttGPSTimeStamp, 0);
}
void TCustomExifData::SetGPSTimeStampHour(TTiffLongWordFraction value) {
    // Each time-stamp part is compared and written on its own; WriteGPSTimeElement decides whether
    // the XMP time stamp survives.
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

long double TCustomExifData::ShutterSpeedInMSecs() const {
    const TTiffLongIntFraction value = GetShutterSpeedValue();
    // ShutterSpeedValue is an APEX value Tv, with an exposure of 2^-Tv seconds, so milliseconds
    // are 1000 / 2^Tv. For example 6/1 gives 15.625 and -1/1 gives 2000, and a zero denominator
    // gives 0.
    return value.Denominator == 0 ? 0.0L : 1000.0L / std::pow(2.0L, value.Quotient());
}

// --- Public enumerated values -------------------------------------------------------

std::int32_t TCustomExifData::GetContrast() const {
    // Range-checked only when GetEnsureEnumsInRange is on; when it is off, any value other than
    // the unset marker comes back as stored.
    return ReadCode(PropertySection(Contrast.Section), Contrast, GetEnsureEnumsInRange());
}
void TCustomExifData::SetContrast(std::int32_t value) {
    // The comparison uses the checked reading. With range checking on, an out-of-range stored 7
    // reads -1, so setting -1 does nothing and the tag stays.
    if (value != GetContrast()) {
        WriteCode(*this, Contrast, value);
    }
}
std::int32_t TCustomExifData::GetCustomRendered() const {
    return ReadCode(PropertySection(CustomRendered.Section), CustomRendered,
                    GetEnsureEnumsInRange());
}
void TCustomExifData::SetCustomRendered(std::int32_t value) {
    if (value != GetCustomRendered()) {
        WriteCode(*this, CustomRendered, value);
    }
}
std::int32_t TCustomExifData::GetExposureMode() const {
    return ReadCode(PropertySection(ExposureMode.Section), ExposureMode, GetEnsureEnumsInRange());
}
void TCustomExifData::SetExposureMode(std::int32_t value) {
    if (value != GetExposureMode()) {
        WriteCode(*this, ExposureMode, value);
    }
}
std::int32_t TCustomExifData::GetExposureProgram() const {
    return ReadCode(PropertySection(ExposureProgram.Section), ExposureProgram,
                    GetEnsureEnumsInRange());
}
void TCustomExifData::SetExposureProgram(std::int32_t value) {
    if (value != GetExposureProgram()) {
        WriteCode(*this, ExposureProgram, value);
    }
}
std::int32_t TCustomExifData::GetGainControl() const {
    return ReadCode(PropertySection(GainControl.Section), GainControl, GetEnsureEnumsInRange());
}
void TCustomExifData::SetGainControl(std::int32_t value) {
    if (value != GetGainControl()) {
        WriteCode(*this, GainControl, value);
    }
}
std::int32_t TCustomExifData::GetLightSource() const {
    return ReadCode(PropertySection(LightSource.Section), LightSource, GetEnsureEnumsInRange());
}
void TCustomExifData::SetLightSource(std::int32_t value) {
    if (value != GetLightSource()) {
        WriteCode(*this, LightSource, value);
    }
}
std::int32_t TCustomExifData::GetMeteringMode() const {
    return ReadCode(PropertySection(MeteringMode.Section), MeteringMode, GetEnsureEnumsInRange());
}
void TCustomExifData::SetMeteringMode(std::int32_t value) {
    if (value != GetMeteringMode()) {
        WriteCode(*this, MeteringMode, value);
    }
}
std::int32_t TCustomExifData::GetSaturation() const {
    return ReadCode(PropertySection(Saturation.Section), Saturation, GetEnsureEnumsInRange());
}
void TCustomExifData::SetSaturation(std::int32_t value) {
    if (value != GetSaturation()) {
        WriteCode(*this, Saturation, value);
    }
}
std::int32_t TCustomExifData::GetSceneCaptureType() const {
    return ReadCode(PropertySection(SceneCaptureType.Section), SceneCaptureType,
                    GetEnsureEnumsInRange());
}
void TCustomExifData::SetSceneCaptureType(std::int32_t value) {
    if (value != GetSceneCaptureType()) {
        WriteCode(*this, SceneCaptureType, value);
    }
}
std::int32_t TCustomExifData::GetSensingMethod() const {
    return ReadCode(PropertySection(SensingMethod.Section), SensingMethod, GetEnsureEnumsInRange());
}
void TCustomExifData::SetSensingMethod(std::int32_t value) {
    if (value != GetSensingMethod()) {
        WriteCode(*this, SensingMethod, value);
    }
}
std::int32_t TCustomExifData::GetSharpness() const {
    return ReadCode(PropertySection(Sharpness.Section), Sharpness, GetEnsureEnumsInRange());
}
void TCustomExifData::SetSharpness(std::int32_t value) {
    if (value != GetSharpness()) {
        WriteCode(*this, Sharpness, value);
    }
}
std::int32_t TCustomExifData::GetSubjectDistanceRange() const {
    return ReadCode(PropertySection(SubjectDistanceRange.Section), SubjectDistanceRange,
                    GetEnsureEnumsInRange());
}
void TCustomExifData::SetSubjectDistanceRange(std::int32_t value) {
    if (value != GetSubjectDistanceRange()) {
        WriteCode(*this, SubjectDistanceRange, value);
    }
}
std::int32_t TCustomExifData::GetGPSAltitudeRef() const {
    return ReadCode(PropertySection(GPSAltitudeRef.Section), GPSAltitudeRef,
                    GetEnsureEnumsInRange());
}
void TCustomExifData::SetGPSAltitudeRef(std::int32_t value) {
    if (value != GetGPSAltitudeRef()) {
        WriteCode(*this, GPSAltitudeRef, value);
    }
}
std::int32_t TCustomExifData::GetGPSDifferential() const {
    return ReadCode(PropertySection(GPSDifferential.Section), GPSDifferential,
                    GetEnsureEnumsInRange());
}
void TCustomExifData::SetGPSDifferential(std::int32_t value) {
    if (value != GetGPSDifferential()) {
        WriteCode(*this, GPSDifferential, value);
    }
}

// ColorSpace: 0 is missing; 1 sRGB, 2 Adobe RGB, 0xFFFD..0xFFFF uncalibrated.
std::int32_t TCustomExifData::GetColorSpace() const {
    std::uint16_t word = 0;
    if (!PropertySection(esDetails).TryGetWordValue(ttColorSpace, 0, word)) {
        return 0;
    }
    // Valid values are 1, 2 and 0xFFFD to 0xFFFF. A stored 3 reads 0 with range checking and 3
    // without.
    const bool valid = word == 1 || word == 2 || word >= 0xFFFD;
    return valid || !GetEnsureEnumsInRange() ? word : 0;
}
void TCustomExifData::SetColorSpace(std::int32_t value) {
    // As with the codes, setting 0 over an invalid stored 3 changes nothing while range checking
    // is on.
    if (value != GetColorSpace()) {
        WriteColorSpace(*this, value);
    }
}

// --- Enumerations ---------------------------------------------------------------------

namespace {

// Orientation's low byte; 0 for a missing tag or one out of range.
TTiffOrientation ReadOrientation(const TExifSection& section, bool ensureInRange) {
    std::uint16_t word = 0;
    if (!section.TryGetWordValue(TagIDs::ttOrientation, 0, word)) {
        return TTiffOrientation::toUndefined;
    }
    // Only the low byte counts, so a word of 0x0103 reads as orientation 3.
    const auto value = static_cast<std::uint8_t>(word & 0xFF);
    // With range checking, low bytes 9 to 255 read as undefined; without it, they are cast to the
    // enumeration as they stand.
    return ensureInRange && value > 8 ? TTiffOrientation::toUndefined
                                      : static_cast<TTiffOrientation>(value);
}

// mirror is true only for the main image's orientation, which goes to the TIFF schema; the
// thumbnail's orientation stays out of XMP.
void WriteOrientation(TCustomExifData& data, TExifSectionKind kind, TTiffOrientation value,
                      bool mirror) {
    AsOneChange(data, [&] {
        const auto ordinal = static_cast<std::uint8_t>(value);
        // Ordinal 0 removes the tag; any other ordinal is written as a one-element word.
        if (ordinal == 0) {
            data.GetSection(kind).Remove(TagIDs::ttOrientation);
        } else {
            data.GetSection(kind).SetWordValue(TagIDs::ttOrientation, 0, ordinal);
        }
        if (mirror) {
            data.GetXMPPacket().UpdateProperty(TXMPNamespace::xsTIFF, "Orientation",
                                               DecimalOrEmpty(ordinal == 0, ordinal));
        }
    });
}

// FileSource and SceneType: one UNDEFINED byte.
std::uint8_t ReadSourceByte(const TExifSection& details, TTiffTagID id, std::uint8_t last,
                            bool ensureInRange) {
    std::uint8_t value = 0;
    // FileSource allows up to 3 and SceneType up to 1 when range checking is on; a missing tag
    // reads 0 either way.
    if (!details.TryGetByteValue(id, 0, value) || (ensureInRange && value > last)) {
        return 0;
    }
    return value;
}

void WriteSourceByte(TCustomExifData& data, TTiffTagID id, std::string_view xmpName,
                     std::uint8_t value) {
    AsOneChange(data, [&] {
        TExifSection& details = data.GetSection(esDetails);
        // 0 removes the tag; otherwise the mirror gets the number in decimal, so FileSource 3
        // becomes "3".
        if (value == 0) {
            details.Remove(id);
        } else {
            // SetByteValue stores the byte, then the tag is retyped as UNDEFINED, the type these
            // two tags carry.
            details.SetByteValue(id, 0, value).SetDataType(TTiffDataType::tdUndefined);
        }
        data.GetXMPPacket().UpdateProperty(xsExif, xmpName, DecimalOrEmpty(value == 0, value));
    });
}

// The XMP basic rating as a number, when there is one. A getter never raises:
// a packet that cannot be read has none.
std::optional<std::int32_t> XMPRating(TXMPPacket& packet) {
    // Either lookup may find nothing, and TryStrToInt may give nothing for the text; any Exception
    // thrown while reading the packet is caught here.
    try {
        const TXMPSchema* const schema = packet.FindSchema(TXMPNamespace::xsXMPBasic);
        const TXMPProperty* const rating =
            schema != nullptr ? schema->FindProperty("Rating") : nullptr;
        return rating != nullptr ? TryStrToInt(rating->ReadValue()) : std::nullopt;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// Indexed by star count: 0 stars writes the empty text, 1 star "1", 3 stars "50" and 5 stars "99".
constexpr std::array<std::string_view, 6> RatingPercent = {"", "1", "25", "50", "75", "99"};

void WriteUserRating(TCustomExifData& data, TWindowsStarRating value) {
    AsOneChange(data, [&] {
        const auto ordinal = static_cast<std::uint8_t>(value);
        // Ordinal 0 removes the tag. A value above 5 gets the empty percentage but still its
        // count, so 7 writes "" and "7".
        if (ordinal == 0) {
            data.GetSection(esGeneral).Remove(ttRating);
        } else {
            data.GetSection(esGeneral).SetWordValue(ttRating, 0, ordinal);
        }
        // There are two mirrors: the xsMicrosoftPhoto rating takes the percentage, and the XMP
        // basic rating takes the plain star count.
        data.GetXMPPacket().UpdateProperty(TXMPNamespace::xsMicrosoftPhoto, "Rating",
                                           ordinal < RatingPercent.size() ? RatingPercent[ordinal]
                                                                          : "");
        data.GetXMPPacket().UpdateProperty(TXMPNamespace::xsXMPBasic, "Rating",
                                           DecimalOrEmpty(ordinal == 0, ordinal));
    });
}

} // namespace

TTiffOrientation TCustomExifData::GetOrientation() const {
    return ReadOrientation(PropertySection(esGeneral), GetEnsureEnumsInRange());
}
void TCustomExifData::SetOrientation(TTiffOrientation value) {
    if (value != GetOrientation()) {
        WriteOrientation(*this, esGeneral, value, true);
    }
}
TTiffOrientation TCustomExifData::GetThumbnailOrientation() const {
    return ReadOrientation(PropertySection(esThumbnail), GetEnsureEnumsInRange());
}
void TCustomExifData::SetThumbnailOrientation(TTiffOrientation value) {
    if (value != GetThumbnailOrientation()) {
        WriteOrientation(*this, esThumbnail, value, false);
    }
}

// Without the tag, the XMP basic rating is read; reading never adds it.
TWindowsStarRating TCustomExifData::GetUserRating() const {
    std::uint16_t word = 0;
    std::int64_t value = 0;
    // A present tag wins, and only its low byte counts, so 0x0103 reads 3. The XMP basic rating is
    // read only when the tag is missing, and only 0 to 255 is accepted there, so -1 or 300 reads
    // as undefined.
    if (PropertySection(esGeneral).TryGetWordValue(ttRating, 0, word)) {
        value = word & 0xFF;
    } else {
        const std::optional<std::int32_t> number = XMPRating(GetXMPPacket());
        if (!number || *number < 0 || *number > 255) {
            return TWindowsStarRating::urUndefined;
        }
        value = *number;
    }
    // Range checking then turns anything above 5, whether from the tag or from XMP, into
    // undefined.
    return GetEnsureEnumsInRange() && value > 5 ? TWindowsStarRating::urUndefined
                                                : static_cast<TWindowsStarRating>(value);
}
void TCustomExifData::SetUserRating(TWindowsStarRating value) {
    // The comparison uses the reading that may come from XMP: if there is no tag and the XMP
    // rating already equals value, nothing is written and no tag is added.
    if (value != GetUserRating()) {
        WriteUserRating(*this, value);
    }
}

TExifFileSource TCustomExifData::GetFileSource() const {
    return static_cast<TExifFileSource>(
        ReadSourceByte(PropertySection(esDetails), ttFileSource, 3, GetEnsureEnumsInRange()));
}
void TCustomExifData::SetFileSource(TExifFileSource value) {
    if (value != GetFileSource()) {
        WriteSourceByte(*this, ttFileSource, "FileSource", static_cast<std::uint8_t>(value));
    }
}
TExifSceneType TCustomExifData::GetSceneType() const {
    return static_cast<TExifSceneType>(
        ReadSourceByte(PropertySection(esDetails), ttSceneType, 1, GetEnsureEnumsInRange()));
}
void TCustomExifData::SetSceneType(TExifSceneType value) {
    if (value != GetSceneType()) {
        WriteSourceByte(*this, ttSceneType, "SceneType", static_cast<std::uint8_t>(value));
    }
}

TGPSStatus TCustomExifData::GetGPSStatus() const {
    return static_cast<TGPSStatus>(ReadLetter(PropertySection(esGPS), GPSStatus));
}
void TCustomExifData::SetGPSStatus(TGPSStatus value) {
    // Ordinals are compared, not texts: a stored "a" reads as 1, so setting ordinal 1 leaves the
    // lowercase letter as it is.
    if (value != GetGPSStatus()) {
        WriteLetter(*this, GPSStatus, static_cast<std::uint8_t>(value));
    }
}
TGPSMeasureMode TCustomExifData::GetGPSMeasureMode() const {
    return static_cast<TGPSMeasureMode>(ReadLetter(PropertySection(esGPS), GPSMeasureMode));
}
void TCustomExifData::SetGPSMeasureMode(TGPSMeasureMode value) {
    if (value != GetGPSMeasureMode()) {
        WriteLetter(*this, GPSMeasureMode, static_cast<std::uint8_t>(value));
    }
}
TGPSSpeedRef TCustomExifData::GetGPSSpeedRef() const {
    return static_cast<TGPSSpeedRef>(ReadLetter(PropertySection(esGPS), GPSSpeedRef));
}
void TCustomExifData::SetGPSSpeedRef(TGPSSpeedRef value) {
    if (value != GetGPSSpeedRef()) {
        WriteLetter(*this, GPSSpeedRef, static_cast<std::uint8_t>(value));
    }
}
TGPSDirectionRef TCustomExifData::GetGPSTrackRef() const {
    return static_cast<TGPSDirectionRef>(ReadLetter(PropertySection(esGPS), GPSTrackRef));
}
void TCustomExifData::SetGPSTrackRef(TGPSDirectionRef value) {
    if (value != GetGPSTrackRef()) {
        WriteLetter(*this, GPSTrackRef, static_cast<std::uint8_t>(value));
    }
}
TGPSDirectionRef TCustomExifData::GetGPSImgDirectionRef() const {
    return static_cast<TGPSDirectionRef>(ReadLetter(PropertySection(esGPS), GPSImgDirectionRef));
}
void TCustomExifData::SetGPSImgDirectionRef(TGPSDirectionRef value) {
    if (value != GetGPSImgDirectionRef()) {
        WriteLetter(*this, GPSImgDirectionRef, static_cast<std::uint8_t>(value));
    }
}
TGPSDirectionRef TCustomExifData::GetGPSDestBearingRef() const {
    return static_cast<TGPSDirectionRef>(ReadLetter(PropertySection(esGPS), GPSDestBearingRef));
}
void TCustomExifData::SetGPSDestBearingRef(TGPSDirectionRef value) {
    if (value != GetGPSDestBearingRef()) {
        WriteLetter(*this, GPSDestBearingRef, static_cast<std::uint8_t>(value));
    }
}
TGPSDistanceRef TCustomExifData::GetGPSDestDistanceRef() const {
    return static_cast<TGPSDistanceRef>(ReadLetter(PropertySection(esGPS), GPSDestDistanceRef));
}
void TCustomExifData::SetGPSDestDistanceRef(TGPSDistanceRef value) {
    if (value != GetGPSDestDistanceRef()) {
        WriteLetter(*this, GPSDestDistanceRef, static_cast<std::uint8_t>(value));
    }
}

// --- Numbers ---------------------------------------------------------------------------

namespace {

// A SHORT of one element stays one while the value fits; otherwise one LONG.
void WriteImageSize(TCustomExifData& data, TTiffTagID id, std::string_view xmpName,
                    TLongWordTagValue value) {
    AsOneChange(data, [&] {
        TExifSection& details = data.GetSection(esDetails);
        TExifTag* const tag = details.Find(id);
        if (value.MissingOrInvalid()) {
            details.Remove(id);
        } else if (tag != nullptr && value.FValue <= 0xFFFF &&
                   tag->GetDataType() == TTiffDataType::tdShort && tag->GetElementCount() == 1) {
            details.SetWordValue(id, 0, static_cast<std::uint16_t>(value.FValue));
        } else if (tag != nullptr) {
            tag->UpdateData(TTiffDataType::tdLong, 1, &value.FValue);
        } else {
            details.SetLongWordValue(id, 0, value.FValue);
        }
        data.GetXMPPacket().UpdateProperty(xsExif, xmpName,
                                           DecimalOrEmpty(value.MissingOrInvalid(), value.FValue));
    });
}

} // namespace

TLongWordTagValue TCustomExifData::GetExifImageWidth() const {
    return PropertySection(esDetails).GetLongWordValue(ttExifImageWidth, 0);
}
void TCustomExifData::SetExifImageWidth(TLongWordTagValue value) {
    if (value != GetExifImageWidth()) {
        WriteImageSize(*this, ttExifImageWidth, "PixelXDimension", value);
    }
}
TLongWordTagValue TCustomExifData::GetExifImageHeight() const {
    return PropertySection(esDetails).GetLongWordValue(ttExifImageHeight, 0);
}
void TCustomExifData::SetExifImageHeight(TLongWordTagValue value) {
    if (value != GetExifImageHeight()) {
        WriteImageSize(*this, ttExifImageHeight, "PixelYDimension", value);
    }
}

// Without the tag: focal length x the 36 x 24 mm frame's diagonal / the
// sensor's diagonal, the sensor measured from the image size and the focal
// plane resolution.
TWordTagValue TCustomExifData::GetFocalLengthIn35mmFilm() const {
    const TExifSection& details = PropertySection(esDetails);
    // A stored, valid tag always wins; the estimate below is computed only when there is none.
    if (const TWordTagValue stored = details.GetWordValue(ttFocalLengthIn35mmFilm, 0);
        !stored.MissingOrInvalid()) {
        return stored;
    }
    const TTiffLongWordFraction focalLength = GetFocalLength();
    const TLongWordTagValue width = GetExifImageWidth();
    const TLongWordTagValue height = GetExifImageHeight();
    // Every input must be present and non-zero, or there is no estimate.
    if (focalLength.Denominator == 0 || width.MissingOrInvalid() || width.FValue == 0 ||
        height.MissingOrInvalid() || height.FValue == 0) {
        return {};
    }
    // The focal plane's unit reads inches when its tag is missing, as EXIF
    // defines it.
    const TCustomExifResolution& focalPlane = GetFocalPlaneResolution();
    long double unit = 0;
    // unit turns the focal plane resolution unit into millimetres: 25.4 per inch and 10 per
    // centimetre. Any other unit gives no estimate.
    switch (focalPlane.GetUnit()) {
    case TExifResolutionUnit::ruInch:
        unit = 25.4L;
        break;
    case TExifResolutionUnit::ruCentimetre:
        unit = 10.0L;
        break;
    default:
        return {};
    }
    const long double xResolution = focalPlane.GetX().Quotient();
    const long double yResolution = focalPlane.GetY().Quotient();
    // A zero resolution on either axis gives no estimate, which also keeps the divisions below off
    // zero.
    if (xResolution == 0 || yResolution == 0) {
        return {};
    }
    // Each sensor side in mm is unit x pixels / pixels per unit, and hypot joins the two sides
    // into the diagonal.
    const long double sensorDiagonal =
        std::hypot(unit * width.FValue / xResolution, unit * height.FValue / yResolution);
    // 36 squared plus 24 squared is 1872, so this is the 36 x 24 mm diagonal, about 43.27 mm.
    static const long double filmDiagonal = std::sqrt(1872.0L);
    // For example, focal length 50/10 with a 4000 x 3000 image at 4000 pixels per centimetre gives
    // sides of 10 and 7.5 mm and a diagonal of 12.5 mm, so the result is 5 x 43.27 / 12.5, about
    // 17.31.
    const long double result = focalLength.Quotient() * filmDiagonal / sensorDiagonal;
    // The negated test also rejects NaN. The cast truncates, so 17.31 is stored as 17.
    if (!(result >= 0 && result <= 65535)) {
        return {};
    }
    return TWordTagValue(static_cast<std::uint16_t>(result));
}
void TCustomExifData::SetFocalLengthIn35mmFilm(TWordTagValue value) {
    // Compared with the tag alone: an estimate is no stored value.
    if (value != PropertySection(esDetails).GetWordValue(ttFocalLengthIn35mmFilm, 0)) {
        WriteFocalLengthIn35mmFilm(*this, value);
    }
}

TLongIntTagValue TCustomExifData::GetOffsetSchema() const {
    return PropertySection(esDetails).GetLongIntValue(ttOffsetSchema, 0);
}
void TCustomExifData::SetOffsetSchema(TLongIntTagValue value) {
    // Unlike the other setters, this one writes no XMP mirror and is not wrapped in AsOneChange.
    if (value == GetOffsetSchema()) {
        return;
    }
    if (value.MissingOrInvalid()) {
        GetSection(esDetails).Remove(ttOffsetSchema);
        return;
    }
    const std::int32_t number = value.FValue;
    // Stored through the unsigned setter and then retyped as SLONG with the bits unchanged, so -1
    // is stored as 0xFFFFFFFF.
    GetSection(esDetails)
        .SetLongWordValue(ttOffsetSchema, 0, static_cast<std::uint32_t>(number))
        .SetDataType(TTiffDataType::tdSLong);
}

TSmallPoint TCustomExifData::GetSubjectLocation() const {
    const TExifTag* const tag = PropertySection(esDetails).Find(ttSubjectLocation);
    // Only a SHORT or SSHORT tag with at least two elements counts; anything else reads as (0,0),
    // the point SetSubjectLocation treats as none.
    if (tag == nullptr ||
        (tag->GetDataType() != TTiffDataType::tdShort &&
         tag->GetDataType() != TTiffDataType::tdSShort) ||
        tag->GetElementCount() < 2) {
        return {};
    }
    // Each word is taken as signed 16 bits, so 0xFFFF reads as -1 whatever the stored type.
    return {static_cast<std::int16_t>(tag->ReadWord(0, 0)),
            static_cast<std::int16_t>(tag->ReadWord(1, 0))};
}
void TCustomExifData::SetSubjectLocation(TSmallPoint value) {
    if (value != GetSubjectLocation()) {
        WriteSubjectLocation(*this, value);
    }
}

// --- Rewrite ---------------------------------------------------------------------------

void TCustomExifData::Rewrite() {
    // Each property whose tag is present is written back through its writer, which rewrites the
    // tag and its XMP mirror; the whole pass is one change.
    AsOneChange(*this, [&] {
        RewriteTextProperties(*this);
        // has only tests that the tag exists in that section, not that its value is valid.
        const auto has = [&](TExifSectionKind kind, TTiffTagID id) {
            return PropertySection(kind).Find(id) != nullptr;
        };
        if (has(esGeneral, ttDateTime)) {
            // Writers are called directly, without the setters' equality check, so mirrors are
            // rewritten even for tags that are unchanged.
            WriteDate(*this, DateTime, GetDateTime());
        }
        if (has(esGeneral, TagIDs::ttOrientation)) {
            WriteOrientation(*this, esGeneral, GetOrientation(), true);
        }
        if (has(esGeneral, ttRating)) {
            // A present ttRating tag always wins in GetUserRating, so both XMP ratings are
            // rewritten from the tag.
            WriteUserRating(*this, GetUserRating());
        }
        // Signed and unsigned lists are kept apart so each is written back through its own
        // overload.
        for (const TFractionProperty* property : UnsignedFractions) {
            if (has(property->Section, property->ID)) {
                WriteFraction(*this, *property,
                              PropertySection(property->Section).GetFractionValue(property->ID, 0));
            }
        }
        for (const TFractionProperty* property : SignedFractions) {
            if (has(property->Section, property->ID)) {
                WriteFraction(
                    *this, *property,
                    AsSigned(PropertySection(property->Section).GetFractionValue(property->ID, 0)));
            }
        }
        for (const TCodeProperty* property : CodeProperties) {
            if (has(property->Section, property->ID)) {
                // The value goes through ReadCode's checks: with range checking on, an
                // out-of-range or unset value reads -1, and WriteCode then removes the tag.
                WriteCode(*this, *property,
                          ReadCode(PropertySection(property->Section), *property,
                                   GetEnsureEnumsInRange()));
            }
        }
        if (has(esDetails, ttColorSpace)) {
            // An invalid stored value reads 0 under range checking, so WriteColorSpace removes it.
            WriteColorSpace(*this, GetColorSpace());
        }
        if (has(esDetails, ttDateTimeOriginal)) {
            WriteDate(*this, DateTimeOriginal, GetDateTimeOriginal());
        }
        if (has(esDetails, ttDateTimeDigitized)) {
            WriteDate(*this, DateTimeDigitized, GetDateTimeDigitized());
        }
        if (has(esDetails, ttExifImageWidth)) {
            // Rewriting an image size can change its tag's type: a SHORT with more than one
            // element becomes one LONG.
            WriteImageSize(*this, ttExifImageWidth, "PixelXDimension", GetExifImageWidth());
        }
        if (has(esDetails, ttExifImageHeight)) {
            WriteImageSize(*this, ttExifImageHeight, "PixelYDimension", GetExifImageHeight());
        }
        if (has(esDetails, ttFileSource)) {
            // In the same way, a FileSource or SceneType byte past its limit reads 0 under range
            // checking and is removed.
            WriteSourceByte(*this, ttFileSource, "FileSource",
                            static_cast<std::uint8_t>(GetFileSource()));
        }
        if (has(esDetails, ttSceneType)) {
            WriteSourceByte(*this, ttSceneType, "SceneType",
                            static_cast<std::uint8_t>(GetSceneType()));
        }
        // Only a stored value: an estimate is not written as if measured.
        if (has(esDetails, ttFocalLengthIn35mmFilm)) {
            WriteFocalLengthIn35mmFilm(
                *this, PropertySection(esDetails).GetWordValue(ttFocalLengthIn35mmFilm, 0));
        }
        if (has(esDetails, ttSubjectLocation)) {
            // A tag that is not a two-element SHORT or SSHORT reads (0,0) and is removed along
            // with its XMP sequence.
            WriteSubjectLocation(*this, GetSubjectLocation());
        }
        for (const TLetterProperty* property : LetterProperties) {
            if (has(esGPS, property->ID)) {
                // A stored letter outside the list reads 0 and is replaced by the empty text; a
                // lowercase letter is written back upper-cased.
                WriteLetter(*this, *property, ReadLetter(PropertySection(esGPS), *property));
            }
        }
        // Only a date and a time both read from their tags: neither is made up
        // from another date or the clock.
        const TExifSection& gps = PropertySection(esGPS);
        if (GPSDate(gps.GetStringValue(ttGPSDateStamp)) && GPSTime(gps)) {
            // With both present nothing is borrowed, so the tags come back normalised: 30/4
            // seconds becomes 7/1, and the XMP time stamp is set from them.
            WriteGPSDateTimeUTC(*this, GetGPSDateTimeUTC());
        }
        if (has(esThumbnail, TagIDs::ttOrientation)) {
            // The thumbnail's orientation is rewritten as a tag only, with mirror set to false.
            WriteOrientation(*this, esThumbnail, GetThumbnailOrientation(), false);
        }
        RewriteValueObjects(*this);
    });
}

} // namespace Kestrix::Exif
