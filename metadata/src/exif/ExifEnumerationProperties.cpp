// The EXIF container's enumerated properties: the public codes of the Exif
// and GPS directories, ColorSpace, the two orientations, the user rating,
// FileSource and SceneType, and the GPS references of one letter each; each
// mirrored into the XMP packet.
#include "ExifTypedPropertySupport.h"
#include "kestrix/platform/Text.h"

#include <array>
#include <optional>
#include <string>

namespace Kestrix::Exif {

namespace {

using namespace TagIDs;
using namespace Detail;
using enum TExifSectionKind;

constexpr TXMPNamespace xsExif = TXMPNamespace::xsExif;

// Orientation's low byte; 0 for a missing tag or one out of range.
TTiffOrientation ReadOrientation(const TExifSection& section, bool ensureInRange) {
    // Only the low byte counts, so a word of 0x0106 reads as 6. Values above 8 become toUndefined
    // only when ensureInRange is set.
    std::uint16_t word = 0;
    if (!section.TryGetWordValue(TagIDs::ttOrientation, 0, word)) {
        return TTiffOrientation::toUndefined;
    }
    const auto value = static_cast<std::uint8_t>(word & 0xFF);
    return ensureInRange && value > 8 ? TTiffOrientation::toUndefined
                                      : static_cast<TTiffOrientation>(value);
}

// FileSource and SceneType: one UNDEFINED byte.
std::uint8_t ReadSourceByte(const TExifSection& details, TTiffTagID id, std::uint8_t last,
                            bool ensureInRange) {
    // last is the highest valid code: 3 for FileSource and 1 for SceneType. A missing tag and,
    // with ensureInRange, a larger byte both read as 0.
    std::uint8_t value = 0;
    if (!details.TryGetByteValue(id, 0, value) || (ensureInRange && value > last)) {
        return 0;
    }
    return value;
}

// The XMP basic rating as a number, when there is one. A getter never raises:
// a packet that cannot be read has none.
std::optional<std::int32_t> XMPRating(TXMPPacket& packet) {
    // Only Exception is caught; a missing schema, a missing property or text that is not a number
    // all give no rating.
    try {
        const TXMPSchema* const schema = packet.FindSchema(TXMPNamespace::xsXMPBasic);
        const TXMPProperty* const rating =
            schema != nullptr ? schema->FindProperty("Rating") : nullptr;
        return rating != nullptr ? TryStrToInt(rating->ReadValue()) : std::nullopt;
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// Indexed by star count, from 0 to 5. Ordinal 0 maps to the empty text, and WriteUserRating also
// writes the empty text for ordinals past 5.
constexpr std::array<std::string_view, 6> RatingPercent = {"", "1", "25", "50", "75", "99"};

} // namespace

// Returns -1 when there is no usable code. GPSAltitudeRef is the only byte tag here, and 0xFF in
// it counts as unset.
std::int32_t Detail::ReadCode(const TExifSection& section, const TCodeProperty& property,
                              bool ensureInRange) {
    if (property.ID == ttGPSAltitudeRef) {
        std::uint8_t byte = 0;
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
    const std::uint16_t unset = property.Last == 255 ? 0xFFFF : 0xFF;
    // Codes above property.Last read as -1 only when the container asks for in-range enums.
    if (checked == unset || (ensureInRange && checked > property.Last)) {
        return -1;
    }
    return word;
}

// A value of -1 is passed on as no number, which removes the tag. GPSAltitudeRef goes through
// WriteNumber with a byte setter because its tag holds a single byte; the others are stored as
// words.
void Detail::WriteCode(TCustomExifData& data, const TCodeProperty& property, std::int32_t value) {
    const TMirror mirror{xsExif, property.XMPName};
    const std::optional<std::int64_t> number = NumberOrNone(value == -1, value);
    if (property.ID != ttGPSAltitudeRef) {
        WriteWord(data, property.Section, property.ID, mirror, number);
        return;
    }
    WriteNumber(data, property.Section, property.ID, mirror, number,
                [&](TExifSection& section, std::int64_t byte) {
                    section.SetByteValue(property.ID, 0, static_cast<std::uint8_t>(byte));
                });
}

// 0 means no colour space, to match GetColorSpace, which reads a missing tag as 0.
void Detail::WriteColorSpace(TCustomExifData& data, std::int32_t value) {
    WriteWord(data, esDetails, ttColorSpace, {xsExif, "ColorSpace"},
              NumberOrNone(value == 0, value));
}

// The result is the 1-based position of the text's first character, upper-cased, in
// property.Letters. For a Letters string of "KMN", text "m" gives 2; empty text or a letter not in
// the string gives 0.
std::uint8_t Detail::ReadLetter(const TExifSection& gps, const TLetterProperty& property) {
    const std::string text = gps.GetStringValue(property.ID);
    if (text.empty()) {
        return 0;
    }
    const std::size_t at = property.Letters.find(UpperCase(text.substr(0, 1))[0]);
    return at == std::string_view::npos ? 0 : static_cast<std::uint8_t>(at + 1);
}

void Detail::WriteLetter(TCustomExifData& data, const TLetterProperty& property,
                         std::uint8_t ordinal) {
    // The inverse of ReadLetter: ordinal n writes Letters[n - 1], and 0 or an ordinal past the end
    // writes empty text to both the tag and the XMP property.
    const std::string text = ordinal == 0 || ordinal > property.Letters.size()
                                 ? std::string()
                                 : std::string(1, property.Letters[ordinal - 1]);
    AsOneChange(data, [&] {
        data.GetSection(esGPS).SetStringValue(property.ID, text);
        data.GetXMPPacket().UpdateProperty(xsExif, property.XMPName, text);
    });
}

void Detail::WriteOrientation(TCustomExifData& data, TExifSectionKind kind, TTiffOrientation value,
                              bool mirror) {
    // Ordinal 0 (toUndefined) is passed as no number. Only the main orientation is mirrored into
    // the XMP tiff schema; SetThumbnailOrientation passes false.
    const auto ordinal = static_cast<std::uint8_t>(value);
    WriteWord(data, kind, TagIDs::ttOrientation,
              mirror ? TMirror{TXMPNamespace::xsTIFF, "Orientation"} : NoMirror,
              NumberOrNone(ordinal == 0, ordinal));
}

void Detail::WriteSourceByte(TCustomExifData& data, TTiffTagID id, std::string_view xmpName,
                             std::uint8_t value) {
    // The setter ignores the number it is given and stores the captured byte, then marks the tag
    // UNDEFINED, the type these tags are read back as.
    WriteNumber(data, esDetails, id, {xsExif, xmpName}, NumberOrNone(value == 0, value),
                [&](TExifSection& details, std::int64_t) {
                    details.SetByteValue(id, 0, value).SetDataType(TTiffDataType::tdUndefined);
                });
}

// Ordinal 0 removes the tag. Both XMP ratings are updated as well: the percent text for the
// Microsoft Photo schema and the plain star count for XMP basic, with empty text for 0.
void Detail::WriteUserRating(TCustomExifData& data, TWindowsStarRating value) {
    AsOneChange(data, [&] {
        const auto ordinal = static_cast<std::uint8_t>(value);
        if (ordinal == 0) {
            data.GetSection(esGeneral).Remove(ttRating);
        } else {
            data.GetSection(esGeneral).SetWordValue(ttRating, 0, ordinal);
        }
        data.GetXMPPacket().UpdateProperty(TXMPNamespace::xsMicrosoftPhoto, "Rating",
                                           ordinal < RatingPercent.size() ? RatingPercent[ordinal]
                                                                          : "");
        data.GetXMPPacket().UpdateProperty(TXMPNamespace::xsXMPBasic, "Rating",
                                           DecimalOrEmpty(ordinal == 0, ordinal));
    });
}

// --- Public enumerated values -------------------------------------------------------

std::int32_t TCustomExifData::GetContrast() const {
    // Each descriptor names its own section, so the getter reads from wherever that tag belongs.
    return ReadCode(PropertySection(Contrast.Section), Contrast, GetEnsureEnumsInRange());
}
// Writes only when the value differs from what the getter reads, and that read already applies the
// range check.
void TCustomExifData::SetContrast(std::int32_t value) {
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
    // LightSource's Last is 255, so ReadCode checks its whole word rather than the low byte.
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
    // GPSAltitudeRef takes ReadCode's byte path, and WriteCode stores it through a byte setter.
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
    // With range checking on, only 1, 2 and 0xFFFD to 0xFFFF are kept, and any other word reads as
    // 0, the same as a missing tag.
    const bool valid = word == 1 || word == 2 || word >= 0xFFFD;
    return valid || !GetEnsureEnumsInRange() ? word : 0;
}
void TCustomExifData::SetColorSpace(std::int32_t value) {
    if (value != GetColorSpace()) {
        WriteColorSpace(*this, value);
    }
}

// --- Enumerations ---------------------------------------------------------------------

TTiffOrientation TCustomExifData::GetOrientation() const {
    return ReadOrientation(PropertySection(esGeneral), GetEnsureEnumsInRange());
}
void TCustomExifData::SetOrientation(TTiffOrientation value) {
    if (value != GetOrientation()) {
        WriteOrientation(*this, esGeneral, value, true);
    }
}
// Read from the thumbnail section; its setter does not mirror into XMP.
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
    if (PropertySection(esGeneral).TryGetWordValue(ttRating, 0, word)) {
        // Only the low byte of the tag counts, as with Orientation.
        value = word & 0xFF;
    } else {
        const std::optional<std::int32_t> number = XMPRating(GetXMPPacket());
        // The XMP number must lie between 0 and 255 before it is cast to the enum; anything else
        // reads as urUndefined even when range checking is off.
        if (!number || *number < 0 || *number > 255) {
            return TWindowsStarRating::urUndefined;
        }
        value = *number;
    }
    // With range checking on, a star count above 5 from either source reads as urUndefined.
    return GetEnsureEnumsInRange() && value > 5 ? TWindowsStarRating::urUndefined
                                                : static_cast<TWindowsStarRating>(value);
}
void TCustomExifData::SetUserRating(TWindowsStarRating value) {
    if (value != GetUserRating()) {
        WriteUserRating(*this, value);
    }
}

TExifFileSource TCustomExifData::GetFileSource() const {
    // Codes 0 to 3 count as in range; 0 also stands for a missing tag.
    return static_cast<TExifFileSource>(
        ReadSourceByte(PropertySection(esDetails), ttFileSource, 3, GetEnsureEnumsInRange()));
}
void TCustomExifData::SetFileSource(TExifFileSource value) {
    if (value != GetFileSource()) {
        WriteSourceByte(*this, ttFileSource, "FileSource", static_cast<std::uint8_t>(value));
    }
}
TExifSceneType TCustomExifData::GetSceneType() const {
    // Only codes 0 and 1 count as in range.
    return static_cast<TExifSceneType>(
        ReadSourceByte(PropertySection(esDetails), ttSceneType, 1, GetEnsureEnumsInRange()));
}
void TCustomExifData::SetSceneType(TExifSceneType value) {
    if (value != GetSceneType()) {
        WriteSourceByte(*this, ttSceneType, "SceneType", static_cast<std::uint8_t>(value));
    }
}

TGPSStatus TCustomExifData::GetGPSStatus() const {
    // The enum value is the 1-based letter position from ReadLetter, with 0 meaning no letter or
    // an unknown one.
    return static_cast<TGPSStatus>(ReadLetter(PropertySection(esGPS), GPSStatus));
}
void TCustomExifData::SetGPSStatus(TGPSStatus value) {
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

} // namespace Kestrix::Exif
