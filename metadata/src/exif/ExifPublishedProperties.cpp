// The EXIF container's published properties: the table that reads and writes
// them by name as text. Enumerations and Booleans are given by member name,
// records have no text form.
#include "kestrix/exif/ExifData.h"
#include "kestrix/platform/Messages.h"
#include "kestrix/platform/Text.h"

#include <array>
#include <span>
#include <string_view>

namespace Kestrix::Exif {

namespace {

using TTable = TPublishedProperties<TCustomExifData>;
using TGetText = std::string (TCustomExifData::*)() const;
using TSetText = void (TCustomExifData::*)(const std::string&);

// The getter and setter member pointers are captured by value, so each table entry calls the named
// member on whatever container it is given.
void AddText(TTable& table, const char* name, TGetText getter, TSetText setter) {
    table.AddText(
        name, [getter](const TCustomExifData& data) { return (data.*getter)(); },
        [setter](TCustomExifData& data, const std::string& value) { (data.*setter)(value); });
}

// The member's name by ordinal; a name is matched ignoring case, as member
// names are identifiers.
template <typename TEnum, std::size_t N>
std::string MemberName(const std::array<const char*, N>& names, TEnum value) {
    // An ordinal beyond the table is shown as its decimal number. For example, an orientation
    // ordinal of 9 is one past the last index of OrientationNames (0 to 8), so it reads as "9".
    // MemberOf matches names only, so it does not accept "9" back.
    const auto ordinal = static_cast<std::size_t>(value);
    return ordinal < N ? names[ordinal] : std::to_string(ordinal);
}

template <typename TEnum, std::size_t N>
TEnum MemberOf(const std::array<const char*, N>& names, const std::string& text) {
    // Each entry is compared after LowerCase on both sides, and the first match gives the ordinal.
    // For example, "TOTOPRIGHT" matches index 2 of OrientationNames.
    for (std::size_t i = 0; i < N; ++i) {
        if (LowerCase(text) == LowerCase(names[i])) {
            return static_cast<TEnum>(i);
        }
    }
    // Text that matches no member throws EPropertyError, with the text formatted into the message,
    // and the setter is not called.
    throw EPropertyError(Format(Consts::SInvalidPropertyElement, text));
}

template <typename TEnum, std::size_t N>
void AddEnumeration(TTable& table, const char* name, const std::array<const char*, N>& names,
                    TEnum (TCustomExifData::*getter)() const,
                    void (TCustomExifData::*setter)(TEnum)) {
    // The names array is captured by reference. Every array passed here is a namespace-scope
    // constexpr object with static storage, so the reference stays valid as long as the table
    // does.
    table.AddText(
        name,
        [&names, getter](const TCustomExifData& data) {
            return MemberName(names, (data.*getter)());
        },
        [&names, setter](TCustomExifData& data, const std::string& value) {
            (data.*setter)(MemberOf<TEnum>(names, value));
        });
}

// The position of each name must equal the ordinal of its enum member, because MemberName and
// MemberOf convert only by static_cast. Reordering a list changes which member a name reads and
// writes.
constexpr std::array<const char*, 9> OrientationNames = {
    "toUndefined", "toTopLeft",  "toTopRight",    "toBottomRight", "toBottomLeft",
    "toLeftTop",   "toRightTop", "toRightBottom", "toLeftBottom"};
constexpr std::array<const char*, 6> StarRatingNames = {
    "urUndefined", "urOneStar", "urTwoStars", "urThreeStars", "urFourStars", "urFiveStars"};
constexpr std::array<const char*, 4> FileSourceNames = {
    "fsUnknown", "fsFilmScanner", "fsReflectionPrintScanner", "fsDigitalCamera"};
constexpr std::array<const char*, 2> SceneTypeNames = {"esUnknown", "esDirectlyPhotographed"};
constexpr std::array<const char*, 3> GPSStatusNames = {"stMissingOrInvalid", "stMeasurementActive",
                                                       "stMeasurementVoid"};
constexpr std::array<const char*, 3> GPSMeasureModeNames = {"mmUnknown", "mm2D", "mm3D"};
constexpr std::array<const char*, 4> GPSSpeedRefNames = {
    "srMissingOrInvalid", "srKilometresPerHour", "srMilesPerHour", "srKnots"};
constexpr std::array<const char*, 3> GPSDirectionRefNames = {"drMissingOrInvalid", "drTrueNorth",
                                                             "drMagneticNorth"};
constexpr std::array<const char*, 4> GPSDistanceRefNames = {"dsMissingOrInvalid", "dsKilometres",
                                                            "dsMiles", "dsKnots"};
// False sits at index 0 and True at index 1, matching the 0 and 1 that a bool converts to.
constexpr std::array<const char*, 2> BooleanNames = {"False", "True"};
constexpr std::array<const char*, 3> WritePolicyNames = {"xwAlwaysUpdate", "xwUpdateIfExists",
                                                         "xwRemove"};

void AddBoolean(TTable& table, const char* name, bool (TCustomExifData::*getter)() const,
                void (TCustomExifData::*setter)(bool)) {
    table.AddText(
        name,
        [getter](const TCustomExifData& data) {
            // A bool getter result converts to ordinal 0 or 1, so true reads as "True". On write,
            // MemberOf returns the index and any non-zero index sets true. So "true" in any case
            // is accepted, while "1" matches no name and throws.
            return MemberName(BooleanNames, (data.*getter)());
        },
        [setter](TCustomExifData& data, const std::string& value) {
            (data.*setter)(MemberOf<std::size_t>(BooleanNames, value) != 0);
        });
}

// The table keeps the order of registration below: text properties, records, enumerations, then
// the container's settings.
TTable BuildTable() {
    using T = TCustomExifData;
    TTable table;
    AddText(table, "CameraMake", &T::GetCameraMake, &T::SetCameraMake);
    AddText(table, "CameraModel", &T::GetCameraModel, &T::SetCameraModel);
    AddText(table, "Copyright", &T::GetCopyright, &T::SetCopyright);
    AddText(table, "ImageDescription", &T::GetImageDescription, &T::SetImageDescription);
    AddText(table, "Software", &T::GetSoftware, &T::SetSoftware);
    AddText(table, "Author", &T::GetAuthor, &T::SetAuthor);
    AddText(table, "Comments", &T::GetComments, &T::SetComments);
    // SetKeywords is overloaded, so the cast picks the overload taking a const std::string& to
    // match TSetText.
    AddText(table, "Keywords", &T::GetKeywords,
            static_cast<void (T::*)(const std::string&)>(&T::SetKeywords));
    AddText(table, "Subject", &T::GetSubject, &T::SetSubject);
    AddText(table, "Title", &T::GetTitle, &T::SetTitle);
    AddText(table, "BodySerialNumber", &T::GetBodySerialNumber, &T::SetBodySerialNumber);
    AddText(table, "CameraOwnerName", &T::GetCameraOwnerName, &T::SetCameraOwnerName);
    AddText(table, "ImageUniqueID", &T::GetImageUniqueID, &T::SetImageUniqueID);
    AddText(table, "LensMake", &T::GetLensMake, &T::SetLensMake);
    AddText(table, "LensModel", &T::GetLensModel, &T::SetLensModel);
    AddText(table, "LensSerialNumber", &T::GetLensSerialNumber, &T::SetLensSerialNumber);
    AddText(table, "RelatedSoundFile", &T::GetRelatedSoundFile, &T::SetRelatedSoundFile);
    AddText(table, "SpectralSensitivity", &T::GetSpectralSensitivity, &T::SetSpectralSensitivity);
    AddText(table, "SubsecTime", &T::GetSubsecTime, &T::SetSubsecTime);
    AddText(table, "SubsecTimeOriginal", &T::GetSubsecTimeOriginal, &T::SetSubsecTimeOriginal);
    AddText(table, "SubsecTimeDigitized", &T::GetSubsecTimeDigitized, &T::SetSubsecTimeDigitized);
    AddText(table, "InteropTypeName", &T::GetInteropTypeName, &T::SetInteropTypeName);
    AddText(table, "GPSSatellites", &T::GetGPSSatellites, &T::SetGPSSatellites);
    AddText(table, "GPSMapDatum", &T::GetGPSMapDatum, &T::SetGPSMapDatum);
    AddText(table, "GPSDateStamp", &T::GetGPSDateStamp, &T::SetGPSDateStamp);
    // Values without a text form
    for (const char* name : {"DateTime",           "DateTimeOriginal",
                             "DateTimeDigitized",  "GPSDateTimeUTC",
                             "ApertureValue",      "CompressedBitsPerPixel",
                             "DigitalZoomRatio",   "ExposureIndex",
                             "ExposureTime",       "FNumber",
                             "FocalLength",        "MaxApertureValue",
                             "SubjectDistance",    "BrightnessValue",
                             "ExposureBiasValue",  "ShutterSpeedValue",
                             "GPSAltitude",        "GPSDOP",
                             "GPSSpeed",           "GPSTrack",
                             "GPSImgDirection",    "GPSDestBearing",
                             "GPSDestDistance",    "GPSTimeStampHour",
                             "GPSTimeStampMinute", "GPSTimeStampSecond"}) {
        // These entries are registered by name only, through AddRecord, so they get no text getter
        // or setter.
        table.AddRecord(name);
    }
    AddEnumeration(table, "Orientation", OrientationNames, &T::GetOrientation, &T::SetOrientation);
    AddEnumeration(table, "ThumbnailOrientation", OrientationNames, &T::GetThumbnailOrientation,
                   &T::SetThumbnailOrientation);
    AddEnumeration(table, "UserRating", StarRatingNames, &T::GetUserRating, &T::SetUserRating);
    AddEnumeration(table, "FileSource", FileSourceNames, &T::GetFileSource, &T::SetFileSource);
    AddEnumeration(table, "SceneType", SceneTypeNames, &T::GetSceneType, &T::SetSceneType);
    AddEnumeration(table, "GPSStatus", GPSStatusNames, &T::GetGPSStatus, &T::SetGPSStatus);
    AddEnumeration(table, "GPSMeasureMode", GPSMeasureModeNames, &T::GetGPSMeasureMode,
                   &T::SetGPSMeasureMode);
    AddEnumeration(table, "GPSSpeedRef", GPSSpeedRefNames, &T::GetGPSSpeedRef, &T::SetGPSSpeedRef);
    AddEnumeration(table, "GPSTrackRef", GPSDirectionRefNames, &T::GetGPSTrackRef,
                   &T::SetGPSTrackRef);
    AddEnumeration(table, "GPSImgDirectionRef", GPSDirectionRefNames, &T::GetGPSImgDirectionRef,
                   &T::SetGPSImgDirectionRef);
    AddEnumeration(table, "GPSDestBearingRef", GPSDirectionRefNames, &T::GetGPSDestBearingRef,
                   &T::SetGPSDestBearingRef);
    AddEnumeration(table, "GPSDestDistanceRef", GPSDistanceRefNames, &T::GetGPSDestDistanceRef,
                   &T::SetGPSDestDistanceRef);
    // Sizes, focal length in 35mm film, offset schema and subject location are also registered by
    // name only, with no text form.
    for (const char* name : {"ExifImageWidth", "ExifImageHeight", "FocalLengthIn35mmFilm",
                             "OffsetSchema", "SubjectLocation"}) {
        table.AddRecord(name);
    }
    // Settings
    AddBoolean(table, "AlwaysWritePreciseTimes", &T::GetAlwaysWritePreciseTimes,
               &T::SetAlwaysWritePreciseTimes);
    // Empty gets a getter that reports data.Empty() as "False" or "True", and an empty setter
    // argument.
    table.AddText("Empty", [](const T& data) { return MemberName(BooleanNames, data.Empty()); },
                  {});
    AddBoolean(table, "EnforceASCII", &T::GetEnforceASCII, &T::SetEnforceASCII);
    AddBoolean(table, "EnsureEnumsInRange", &T::GetEnsureEnumsInRange, &T::SetEnsureEnumsInRange);
    AddEnumeration(table, "XMPWritePolicy", WritePolicyNames, &T::GetXMPWritePolicy,
                   &T::SetXMPWritePolicy);
    return table;
}

} // namespace

const TPublishedProperties<TCustomExifData>& TCustomExifData::PublishedProperties() {
    // The function-local static is built by BuildTable on the first call only, and C++ guarantees
    // that this initialization happens once even with concurrent callers.
    static const TTable table = BuildTable();
    return table;
}

} // namespace Kestrix::Exif
