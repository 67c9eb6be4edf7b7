// Tag IDs behind the EXIF container's properties (the others the library
// names are in ExifTagIDs.h and kestrix/tiff/TiffTagIDs.h).
#pragma once

#include <cstdint>

namespace Kestrix::Exif::TagIDs {

// Exif sub-directory
inline constexpr std::uint16_t ttExposureProgram = 0x8822;
// Values ascend within each group. The Exif sub-directory IDs named in ExifTagIDs.h, such as
// ttISOSpeedRatings 0x8827 and ttDateTimeOriginal 0x9003, fall between these. A section orders its
// tags by ID alone, so the split into two headers says nothing about where a tag stands in a
// directory.
inline constexpr std::uint16_t ttSpectralSensitivity = 0x8824;
inline constexpr std::uint16_t ttCompressedBitsPerPixel = 0x9102;
inline constexpr std::uint16_t ttShutterSpeedValue = 0x9201;
inline constexpr std::uint16_t ttApertureValue = 0x9202;
inline constexpr std::uint16_t ttBrightnessValue = 0x9203;
inline constexpr std::uint16_t ttExposureBiasValue = 0x9204;
inline constexpr std::uint16_t ttMaxApertureValue = 0x9205;
inline constexpr std::uint16_t ttSubjectDistance = 0x9206;
inline constexpr std::uint16_t ttMeteringMode = 0x9207;
inline constexpr std::uint16_t ttLightSource = 0x9208;
inline constexpr std::uint16_t ttFocalLength = 0x920A;
inline constexpr std::uint16_t ttUserComment = 0x9286;
// ttColorSpace 0xA001 comes just after ttFlashPixVersion 0xA000, which TFlashPixVersion reads as
// four digit characters. They are separate tags of the same Exif sub-directory.
inline constexpr std::uint16_t ttColorSpace = 0xA001;
inline constexpr std::uint16_t ttRelatedSoundFile = 0xA004;
// SubjectLocation 0xA214 follows the focal plane resolution tags 0xA20E..0xA210 that
// TFocalPlaneResolution uses.
inline constexpr std::uint16_t ttSubjectLocation = 0xA214;
inline constexpr std::uint16_t ttExposureIndex = 0xA215;
inline constexpr std::uint16_t ttSensingMethod = 0xA217;
inline constexpr std::uint16_t ttFileSource = 0xA300;
inline constexpr std::uint16_t ttSceneType = 0xA301;
inline constexpr std::uint16_t ttCustomRendered = 0xA401;
inline constexpr std::uint16_t ttExposureMode = 0xA402;
inline constexpr std::uint16_t ttDigitalZoomRatio = 0xA404;
inline constexpr std::uint16_t ttFocalLengthIn35mmFilm = 0xA405;
inline constexpr std::uint16_t ttSceneCaptureType = 0xA406;
inline constexpr std::uint16_t ttGainControl = 0xA407;
inline constexpr std::uint16_t ttContrast = 0xA408;
inline constexpr std::uint16_t ttSaturation = 0xA409;
inline constexpr std::uint16_t ttSharpness = 0xA40A;
inline constexpr std::uint16_t ttSubjectDistanceRange = 0xA40C;
inline constexpr std::uint16_t ttImageUniqueID = 0xA420;
inline constexpr std::uint16_t ttCameraOwnerName = 0xA430;
inline constexpr std::uint16_t ttBodySerialNumber = 0xA431;
inline constexpr std::uint16_t ttLensMake = 0xA433;
inline constexpr std::uint16_t ttLensModel = 0xA434;
inline constexpr std::uint16_t ttLensSerialNumber = 0xA435;

// Interoperability directory
inline constexpr std::uint16_t ttInteropIndex = 0x0001;

// GPS directory
inline constexpr std::uint16_t ttGPSAltitudeRef = 0x0005;
// GPS IDs restart near zero, so they equal IDs of other directories: ttGPSLatitudeRef is 0x0001
// like ttInteropIndex, and ttGPSLatitude is 0x0002 like ttInteropVersion. Every lookup therefore
// needs the section as well as the ID. This header fills 0x0005..0x0012 and 0x0017..0x001E, and
// 0x0000..0x0004 and 0x0013..0x0016 are in ExifTagIDs.h.
inline constexpr std::uint16_t ttGPSAltitude = 0x0006;
inline constexpr std::uint16_t ttGPSTimeStamp = 0x0007;
inline constexpr std::uint16_t ttGPSSatellites = 0x0008;
inline constexpr std::uint16_t ttGPSStatus = 0x0009;
inline constexpr std::uint16_t ttGPSMeasureMode = 0x000A;
inline constexpr std::uint16_t ttGPSDOP = 0x000B;
inline constexpr std::uint16_t ttGPSSpeedRef = 0x000C;
inline constexpr std::uint16_t ttGPSSpeed = 0x000D;
inline constexpr std::uint16_t ttGPSTrackRef = 0x000E;
inline constexpr std::uint16_t ttGPSTrack = 0x000F;
inline constexpr std::uint16_t ttGPSImgDirectionRef = 0x0010;
inline constexpr std::uint16_t ttGPSImgDirection = 0x0011;
inline constexpr std::uint16_t ttGPSMapDatum = 0x0012;
// ttGPSDestLatitude and ttGPSDestLongitude with their Ref tags (0x0013..0x0016, in ExifTagIDs.h)
// lie between ttGPSMapDatum and this one.
inline constexpr std::uint16_t ttGPSDestBearingRef = 0x0017;
inline constexpr std::uint16_t ttGPSDestBearing = 0x0018;
inline constexpr std::uint16_t ttGPSDestDistanceRef = 0x0019;
inline constexpr std::uint16_t ttGPSDestDistance = 0x001A;
inline constexpr std::uint16_t ttGPSDateStamp = 0x001D;
inline constexpr std::uint16_t ttGPSDifferential = 0x001E;

} // namespace Kestrix::Exif::TagIDs
