// EXIF tag IDs the library refers to by name (the TIFF ones are in
// kestrix/tiff/TiffTagIDs.h, in the same namespace).
#pragma once

#include <cstdint>

namespace Kestrix::Exif::TagIDs {

inline constexpr std::uint16_t ttImageDescription = 0x010E;
inline constexpr std::uint16_t ttMake = 0x010F;
inline constexpr std::uint16_t ttModel = 0x0110;
inline constexpr std::uint16_t ttOrientation = 0x0112;
// ttXResolution, ttYResolution and ttResolutionUnit are the default tag IDs of
// TCustomExifResolution's tag info. A missing ResolutionUnit reads as inches.
inline constexpr std::uint16_t ttXResolution = 0x011A;
inline constexpr std::uint16_t ttYResolution = 0x011B;
inline constexpr std::uint16_t ttResolutionUnit = 0x0128;
inline constexpr std::uint16_t ttSoftware = 0x0131;
// DateTime sits in IFD0, yet GetDateTimeValue takes its milliseconds from the sub-second tag in
// the owner's details section, not from IFD0.
inline constexpr std::uint16_t ttDateTime = 0x0132;
inline constexpr std::uint16_t ttArtist = 0x013B;
inline constexpr std::uint16_t ttWhitePoint = 0x013E;
inline constexpr std::uint16_t ttPrimaryChromaticities = 0x013F;
inline constexpr std::uint16_t ttYCbCrCoefficients = 0x0211;
inline constexpr std::uint16_t ttYCbCrPositioning = 0x0213;
inline constexpr std::uint16_t ttReferenceBlackWhite = 0x0214;
inline constexpr std::uint16_t ttRating = 0x4746;
inline constexpr std::uint16_t ttCopyright = 0x8298;
inline constexpr std::uint16_t ttPrintIM = 0xC4A5;

// Windows strings (UTF-16LE in BYTE tags of IFD0)
inline constexpr std::uint16_t ttWindowsTitle = 0x9C9B;
// HasWindowsStringData holds only for a BYTE tag with an ID in 0x9C9B..0x9C9F inside the main
// image section. These IDs elsewhere, or with another type, are ordinary tags.
inline constexpr std::uint16_t ttWindowsComments = 0x9C9C;
inline constexpr std::uint16_t ttWindowsAuthor = 0x9C9D;
inline constexpr std::uint16_t ttWindowsKeywords = 0x9C9E;
inline constexpr std::uint16_t ttWindowsSubject = 0x9C9F;

// Exif sub-directory
inline constexpr std::uint16_t ttExposureTime = 0x829A;
inline constexpr std::uint16_t ttFNumber = 0x829D;
inline constexpr std::uint16_t ttDateTimeOriginal = 0x9003;
inline constexpr std::uint16_t ttDateTimeDigitized = 0x9004;
// The sub-second tags are passed as the subSecsID of GetDateTimeValue and SetDateTimeValue.
// Setting a missing date-time removes both the main tag and this one.
inline constexpr std::uint16_t ttSubsecTime = 0x9290;
inline constexpr std::uint16_t ttSubsecTimeOriginal = 0x9291;
inline constexpr std::uint16_t ttSubsecTimeDigitized = 0x9292;

// Tags read and written through the container's value objects
inline constexpr std::uint16_t ttISOSpeedRatings = 0x8827;
// TExifVersion and TFlashPixVersion read ttExifVersion and ttFlashPixVersion as digit characters,
// so "0230" gives "2.30".
inline constexpr std::uint16_t ttExifVersion = 0x9000;
inline constexpr std::uint16_t ttFlash = 0x9209;
inline constexpr std::uint16_t ttFlashPixVersion = 0xA000;
inline constexpr std::uint16_t ttFlashEnergy = 0xA20B;
// TFocalPlaneResolution uses these three instead of the IFD0 resolution defaults, with exif: as
// its XMP namespace.
inline constexpr std::uint16_t ttFocalPlaneXResolution = 0xA20E;
inline constexpr std::uint16_t ttFocalPlaneYResolution = 0xA20F;
inline constexpr std::uint16_t ttFocalPlaneResolutionUnit = 0xA210;

// Interoperability sub-directory
inline constexpr std::uint16_t ttInteropVersion = 0x0002;

// GPS sub-directory
inline constexpr std::uint16_t ttGPSVersionID = 0x0000;
// These and ttGPSVersionID 0x0000 share the small ID range with the Interoperability directory
// (0x0001, 0x0002), so an ID is unique only within one section.
inline constexpr std::uint16_t ttGPSLatitudeRef = 0x0001;
inline constexpr std::uint16_t ttGPSLatitude = 0x0002;
inline constexpr std::uint16_t ttGPSLongitudeRef = 0x0003;
inline constexpr std::uint16_t ttGPSLongitude = 0x0004;
inline constexpr std::uint16_t ttGPSDestLatitudeRef = 0x0013;
inline constexpr std::uint16_t ttGPSDestLatitude = 0x0014;
inline constexpr std::uint16_t ttGPSDestLongitudeRef = 0x0015;
inline constexpr std::uint16_t ttGPSDestLongitude = 0x0016;

// Padding reserved for in-place edits
inline constexpr std::uint16_t ttPadding = 0xEA1C;

} // namespace Kestrix::Exif::TagIDs
