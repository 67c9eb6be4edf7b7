// What the EXIF container's typed property files share with Rewrite
// (library-internal): the tables of the properties that follow one pattern
// (their section, tag and XMP mirror), and the writes their setters make,
// which Rewrite makes again for what exists.
#pragma once

#include "ExifPropertySupport.h"
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifPropertyTagIDs.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/platform/DateTime.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Kestrix::Exif::Detail {

inline std::string DecimalOrEmpty(bool missing, std::int64_t value) {
    return missing ? std::string() : std::to_string(value);
}

inline std::optional<std::int64_t> NumberOrNone(bool missing, std::int64_t value) {
    return missing ? std::nullopt : std::optional<std::int64_t>(value);
}

// The shape of the number properties' setters: the tag gets the number through
// `store` (in the tag's own form), or goes when there is none; the XMP mirror,
// where there is one, gets its decimal text or nothing.
template <typename TStore>
void WriteNumber(TCustomExifData& data, TExifSectionKind kind, TTiffTagID id, const TMirror& mirror,
                 std::optional<std::int64_t> value, TStore&& store) {
    // The tag write or removal and the XMP update both run inside the one callback given to
    // AsOneChange, so the section and its mirror are changed within the same call.
    AsOneChange(data, [&] {
        TExifSection& section = data.GetSection(kind);
        if (value) {
            // `store` gets the unwrapped number and decides the tag's stored form; WriteWord, for
            // example, narrows it to one 16-bit element.
            store(section, *value);
        } else {
            // No value means the tag itself is removed from the section rather than written with a
            // placeholder.
            section.Remove(id);
        }
        // A mirror whose schema is xsUnknown is skipped, so for such properties only the EXIF tag
        // changes.
        if (mirror.Schema != TXMPNamespace::xsUnknown) {
            // The value_or(0) only satisfies the parameter; DecimalOrEmpty ignores the number when
            // the value is missing, so the 0 never reaches the packet.
            data.GetXMPPacket().UpdateProperty(mirror.Schema, mirror.Name,
                                               DecimalOrEmpty(!value, value.value_or(0)));
        }
    });
}

// WriteNumber for a SHORT of one element.
inline void WriteWord(TCustomExifData& data, TExifSectionKind kind, TTiffTagID id,
                      const TMirror& mirror, std::optional<std::int64_t> value) {
    // The id is captured by value and the number goes to element 0; numbers beyond 16 bits wrap on
    // the cast, e.g. 70000 is stored as 70000 − 65536 = 4464.
    WriteNumber(data, kind, id, mirror, value, [id](TExifSection& section, std::int64_t number) {
        section.SetWordValue(id, 0, static_cast<std::uint16_t>(number));
    });
}

// --- Date-times (ExifDateProperties.cpp)

struct TDateProperty {
    // The section that holds both the main tag and its sub-second companion.
    TExifSectionKind Section;
    TTiffTagID Main;
    // The companion tag holding the fraction of a second for the main tag.
    TTiffTagID SubSeconds;
    // Schema and XMPName together name the XMP property that mirrors this date.
    TXMPKnownNamespace Schema;
    std::string_view XMPName;
};

// DateTime alone lives in the general section and mirrors into the TIFF namespace; the two capture
// dates below live in the details section and mirror into the EXIF namespace.
inline constexpr TDateProperty DateTime{TExifSectionKind::esGeneral, TagIDs::ttDateTime,
                                        TagIDs::ttSubsecTime, TXMPNamespace::xsTIFF, "DateTime"};
inline constexpr TDateProperty DateTimeOriginal{
    TExifSectionKind::esDetails, TagIDs::ttDateTimeOriginal, TagIDs::ttSubsecTimeOriginal,
    TXMPNamespace::xsExif, "DateTimeOriginal"};
inline constexpr TDateProperty DateTimeDigitized{
    TExifSectionKind::esDetails, TagIDs::ttDateTimeDigitized, TagIDs::ttSubsecTimeDigitized,
    TXMPNamespace::xsExif, "DateTimeDigitized"};

// Setter shared by the three date tables above; the table passed in picks the section, both tags
// and the mirror.
void WriteDate(TCustomExifData& data, const TDateProperty& property, TDateTimeTagValue value);

// GPS date and time are kept apart: GPSDate works from text, GPSTime from the GPS section, and
// WriteGPSDateTimeUTC writes the pair from one value.
std::optional<TDateTime> GPSDate(const std::string& text);
std::optional<TDateTime> GPSTime(const TExifSection& gps);
void WriteGPSDateTimeUTC(TCustomExifData& data, TDateTimeTagValue value);

// --- Fractions (ExifFractionProperties.cpp)

struct TFractionProperty {
    TExifSectionKind Section;
    TTiffTagID ID;
    // Defaults to NoMirror, so entries built with only a section and tag, such as ExposureIndex
    // and FocalLength, get no XMP update.
    TMirror XMP = NoMirror;
};

inline constexpr TFractionProperty ApertureValue{
    TExifSectionKind::esDetails, TagIDs::ttApertureValue, {TXMPNamespace::xsExif, "ApertureValue"}};
inline constexpr TFractionProperty CompressedBitsPerPixel{
    TExifSectionKind::esDetails,
    TagIDs::ttCompressedBitsPerPixel,
    {TXMPNamespace::xsExif, "CompressedBitsPerPixel"}};
inline constexpr TFractionProperty DigitalZoomRatio{TExifSectionKind::esDetails,
                                                    TagIDs::ttDigitalZoomRatio,
                                                    {TXMPNamespace::xsExif, "DigitalZoomRatio"}};
// No third initializer, so this property keeps the default XMP field.
inline constexpr TFractionProperty ExposureIndex{TExifSectionKind::esDetails,
                                                 TagIDs::ttExposureIndex};
inline constexpr TFractionProperty ExposureTime{
    TExifSectionKind::esDetails, TagIDs::ttExposureTime, {TXMPNamespace::xsExif, "ExposureTime"}};
inline constexpr TFractionProperty FNumber{
    TExifSectionKind::esDetails, TagIDs::ttFNumber, {TXMPNamespace::xsExif, "FNumber"}};
inline constexpr TFractionProperty FocalLength{TExifSectionKind::esDetails, TagIDs::ttFocalLength};
inline constexpr TFractionProperty MaxApertureValue{TExifSectionKind::esDetails,
                                                    TagIDs::ttMaxApertureValue,
                                                    {TXMPNamespace::xsExif, "MaxApertureValue"}};
inline constexpr TFractionProperty SubjectDistance{TExifSectionKind::esDetails,
                                                   TagIDs::ttSubjectDistance,
                                                   {TXMPNamespace::xsExif, "SubjectDistance"}};
inline constexpr TFractionProperty BrightnessValue{TExifSectionKind::esDetails,
                                                   TagIDs::ttBrightnessValue,
                                                   {TXMPNamespace::xsExif, "BrightnessValue"}};
inline constexpr TFractionProperty ExposureBiasValue{TExifSectionKind::esDetails,
                                                     TagIDs::ttExposureBiasValue,
                                                     {TXMPNamespace::xsExif, "ExposureBiasValue"}};
inline constexpr TFractionProperty ShutterSpeedValue{TExifSectionKind::esDetails,
                                                     TagIDs::ttShutterSpeedValue,
                                                     {TXMPNamespace::xsExif, "ShutterSpeedValue"}};
inline constexpr TFractionProperty GPSAltitude{
    TExifSectionKind::esGPS, TagIDs::ttGPSAltitude, {TXMPNamespace::xsExif, "GPSAltitude"}};
inline constexpr TFractionProperty GPSDOP{
    TExifSectionKind::esGPS, TagIDs::ttGPSDOP, {TXMPNamespace::xsExif, "GPSDOP"}};
inline constexpr TFractionProperty GPSSpeed{
    TExifSectionKind::esGPS, TagIDs::ttGPSSpeed, {TXMPNamespace::xsExif, "GPSSpeed"}};
inline constexpr TFractionProperty GPSTrack{
    TExifSectionKind::esGPS, TagIDs::ttGPSTrack, {TXMPNamespace::xsExif, "GPSTrack"}};
inline constexpr TFractionProperty GPSImgDirection{
    TExifSectionKind::esGPS, TagIDs::ttGPSImgDirection, {TXMPNamespace::xsExif, "GPSImgDirection"}};
inline constexpr TFractionProperty GPSDestBearing{
    TExifSectionKind::esGPS, TagIDs::ttGPSDestBearing, {TXMPNamespace::xsExif, "GPSDestBearing"}};
inline constexpr TFractionProperty GPSDestDistance{
    TExifSectionKind::esGPS, TagIDs::ttGPSDestDistance, {TXMPNamespace::xsExif, "GPSDestDistance"}};

// Each of the nineteen fraction tables appears in exactly one of these two lists, sixteen unsigned
// and three signed, which lets the same writes be repeated over every entry; std::array deduces an
// array of pointers to const TFractionProperty.
inline constexpr std::array UnsignedFractions = {&ApertureValue,    &CompressedBitsPerPixel,
                                                 &DigitalZoomRatio, &ExposureIndex,
                                                 &ExposureTime,     &FNumber,
                                                 &FocalLength,      &MaxApertureValue,
                                                 &SubjectDistance,  &GPSAltitude,
                                                 &GPSDOP,           &GPSSpeed,
                                                 &GPSTrack,         &GPSImgDirection,
                                                 &GPSDestBearing,   &GPSDestDistance};
// Brightness, exposure bias and shutter speed are the only fractions kept in signed form.
inline constexpr std::array SignedFractions = {&BrightnessValue, &ExposureBiasValue,
                                               &ShutterSpeedValue};

// Converts each half to a signed 32-bit value, wrapping modulo 2^32 as C++20 defines, so
// 4294967295/1 becomes −1/1 while values below 2^31 pass unchanged.
inline TTiffLongIntFraction AsSigned(TTiffLongWordFraction value) {
    return {static_cast<std::int32_t>(value.Numerator),
            static_cast<std::int32_t>(value.Denominator)};
}

// The overload is picked by the fraction's type: this one takes unsigned fractions, the next takes
// signed ones for the SignedFractions entries.
void WriteFraction(TCustomExifData& data, const TFractionProperty& property,
                   TTiffLongWordFraction value);
void WriteFraction(TCustomExifData& data, const TFractionProperty& property,
                   TTiffLongIntFraction value);

// --- Enumerations (ExifEnumerationProperties.cpp)

// The public enumerated properties: the tag's value, -1 missing.
struct TCodeProperty {
    TTiffTagID ID;
    // Inclusive upper bound, e.g. 2 for Contrast allows codes up to 2.
    std::int32_t Last; // the last valid value
    std::string_view XMPName;
    // Defaults to the details section; only GPSAltitudeRef and GPSDifferential override it with
    // the GPS section.
    TExifSectionKind Section = TExifSectionKind::esDetails;
};

inline constexpr TCodeProperty Contrast{TagIDs::ttContrast, 2, "Contrast"};
inline constexpr TCodeProperty CustomRendered{TagIDs::ttCustomRendered, 1, "CustomRendered"};
inline constexpr TCodeProperty ExposureMode{TagIDs::ttExposureMode, 2, "ExposureMode"};
inline constexpr TCodeProperty ExposureProgram{TagIDs::ttExposureProgram, 8, "ExposureProgram"};
inline constexpr TCodeProperty GainControl{TagIDs::ttGainControl, 4, "GainControl"};
// LightSource has by far the widest span, allowing every code up to 255.
inline constexpr TCodeProperty LightSource{TagIDs::ttLightSource, 255, "LightSource"};
inline constexpr TCodeProperty MeteringMode{TagIDs::ttMeteringMode, 6, "MeteringMode"};
inline constexpr TCodeProperty Saturation{TagIDs::ttSaturation, 2, "Saturation"};
inline constexpr TCodeProperty SceneCaptureType{TagIDs::ttSceneCaptureType, 3, "SceneCaptureType"};
inline constexpr TCodeProperty SensingMethod{TagIDs::ttSensingMethod, 8, "SensingMethod"};
inline constexpr TCodeProperty Sharpness{TagIDs::ttSharpness, 2, "Sharpness"};
inline constexpr TCodeProperty SubjectDistanceRange{TagIDs::ttSubjectDistanceRange, 3,
                                                    "SubjectDistanceRange"};
// The fourth initializer places this reference tag in the GPS section instead of the default.
inline constexpr TCodeProperty GPSAltitudeRef{TagIDs::ttGPSAltitudeRef, 1, "GPSAltitudeRef",
                                              TExifSectionKind::esGPS};
inline constexpr TCodeProperty GPSDifferential{TagIDs::ttGPSDifferential, 1, "GPSDifferential",
                                               TExifSectionKind::esGPS};

// All fourteen code tables declared above are listed here, in declaration order.
inline constexpr std::array CodeProperties = {
    &Contrast,    &CustomRendered,       &ExposureMode,   &ExposureProgram,  &GainControl,
    &LightSource, &MeteringMode,         &Saturation,     &SceneCaptureType, &SensingMethod,
    &Sharpness,   &SubjectDistanceRange, &GPSAltitudeRef, &GPSDifferential};

// Returns the tag's code with −1 for a missing tag, as the struct's comment states;
// `ensureInRange` is passed through to decide how Last is applied.
std::int32_t ReadCode(const TExifSection& section, const TCodeProperty& property,
                      bool ensureInRange);
void WriteCode(TCustomExifData& data, const TCodeProperty& property, std::int32_t value);
// Colour space is written by its own setter and has no entry in the CodeProperties table.
void WriteColorSpace(TCustomExifData& data, std::int32_t value);

// --- GPS references: a letter each

struct TLetterProperty {
    // The tag's section is not stored; ReadLetter takes the GPS section directly.
    TTiffTagID ID;
    // Ordinal n maps to Letters[n − 1], e.g. GPSSpeedRef with ordinal 2 gives 'M' and ordinal 3
    // gives 'N'.
    std::string_view Letters; // by ordinal, from 1
    std::string_view XMPName;
};

// Two letters, so only ordinals 1 and 2 have a letter for this property.
inline constexpr TLetterProperty GPSStatus{TagIDs::ttGPSStatus, "AV", "GPSStatus"};
inline constexpr TLetterProperty GPSMeasureMode{TagIDs::ttGPSMeasureMode, "23", "GPSMeasureMode"};
inline constexpr TLetterProperty GPSSpeedRef{TagIDs::ttGPSSpeedRef, "KMN", "GPSSpeedRef"};
inline constexpr TLetterProperty GPSTrackRef{TagIDs::ttGPSTrackRef, "TM", "GPSTrackRef"};
inline constexpr TLetterProperty GPSImgDirectionRef{TagIDs::ttGPSImgDirectionRef, "TM",
                                                    "GPSImgDirectionRef"};
inline constexpr TLetterProperty GPSDestBearingRef{TagIDs::ttGPSDestBearingRef, "TM",
                                                   "GPSDestBearingRef"};
inline constexpr TLetterProperty GPSDestDistanceRef{TagIDs::ttGPSDestDistanceRef, "KMN",
                                                    "GPSDestDistanceRef"};

// All seven letter tables, in declaration order, so every GPS reference can be handled by walking
// one list.
inline constexpr std::array LetterProperties = {
    &GPSStatus,          &GPSMeasureMode,    &GPSSpeedRef,       &GPSTrackRef,
    &GPSImgDirectionRef, &GPSDestBearingRef, &GPSDestDistanceRef};

// Gives the ordinal of the tag's letter within the property's Letters, as a byte.
std::uint8_t ReadLetter(const TExifSection& gps, const TLetterProperty& property);
// Takes the ordinal, not the letter; the property's Letters supplies the letter stored.
void WriteLetter(TCustomExifData& data, const TLetterProperty& property, std::uint8_t ordinal);

// The section kind is passed in, so the same setter serves orientation in more than one section;
// `mirror` is passed through to the write.
void WriteOrientation(TCustomExifData& data, TExifSectionKind kind, TTiffOrientation value,
                      bool mirror);
// The tag id and XMP name come from the caller, so one setter serves several single-byte tags.
void WriteSourceByte(TCustomExifData& data, TTiffTagID id, std::string_view xmpName,
                     std::uint8_t value);
void WriteUserRating(TCustomExifData& data, TWindowsStarRating value);

// --- Numbers (ExifNumberProperties.cpp)

void WriteImageSize(TCustomExifData& data, TTiffTagID id, std::string_view xmpName,
                    TLongWordTagValue value);
// Takes a TWordTagValue, the same 16-bit tag value type that WriteWord stores.
void WriteFocalLengthIn35mmFilm(TCustomExifData& data, TWordTagValue value);
// Takes the whole point as one TSmallPoint, so both coordinates are written in a single call.
void WriteSubjectLocation(TCustomExifData& data, TSmallPoint value);

} // namespace Kestrix::Exif::Detail
