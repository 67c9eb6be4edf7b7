// The value types of the EXIF container's properties: word enumerations whose
// ordinal is the value the tag stores (0 always meaning missing), and the
// subject location point.
#pragma once

#include <cstdint>

namespace Kestrix::Exif {

enum class TTiffOrientation : std::uint8_t {
    toUndefined,
    toTopLeft,
    toTopRight,
    toBottomRight,
    toBottomLeft,
    toLeftTop,
    toRightTop,
    toRightBottom,
    toLeftBottom,
};

enum class TWindowsStarRating : std::uint8_t {
    urUndefined,
    urOneStar,
    urTwoStars,
    urThreeStars,
    urFourStars,
    urFiveStars,
};

enum class TExifFileSource : std::uint8_t {
    fsUnknown,
    fsFilmScanner,
    fsReflectionPrintScanner,
    fsDigitalCamera,
};

enum class TExifSceneType : std::uint8_t { esUnknown, esDirectlyPhotographed };

enum class TGPSStatus : std::uint8_t { stMissingOrInvalid, stMeasurementActive, stMeasurementVoid };

enum class TGPSMeasureMode : std::uint8_t { mmUnknown, mm2D, mm3D };

enum class TGPSSpeedRef : std::uint8_t {
    srMissingOrInvalid,
    srKilometresPerHour,
    srMilesPerHour,
    srKnots,
};

enum class TGPSDirectionRef : std::uint8_t { drMissingOrInvalid, drTrueNorth, drMagneticNorth };

enum class TGPSDistanceRef : std::uint8_t { dsMissingOrInvalid, dsKilometres, dsMiles, dsKnots };

// Two signed 16-bit coordinates; (-1, -1) is the missing value.
struct TSmallPoint {
    std::int16_t x = -1;
    std::int16_t y = -1;
    friend constexpr bool operator==(TSmallPoint, TSmallPoint) = default;
};

} // namespace Kestrix::Exif
