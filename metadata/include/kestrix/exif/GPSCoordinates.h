// The GPS coordinates of an EXIF container: latitude and longitude of the
// camera and of the destination. Each is a coordinate tag of three rationals
// (degrees, minutes, seconds) in the GPS sub-directory and, one ID below it,
// an ASCII reference tag holding "N", "S", "E" or "W". XMP holds each as one
// text of the EXIF schema, "DDD,MM.mmmmk" (51,30.04166667N).
#pragma once

#include "kestrix/tiff/TiffFraction.h"
#include "kestrix/tiff/TiffTypes.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Kestrix::Exif {

class TCustomExifData;
class TExifSection;

enum class TGPSLatitudeRef : std::uint8_t {
    ltMissingOrInvalid = 0,
    ltNorth,
    ltSouth,
};

enum class TGPSLongitudeRef : std::uint8_t {
    lnMissingOrInvalid = 0,
    lnWest,
    lnEast,
};

// What latitudes and longitudes share; a view over the container's two tags.
class TGPSCoordinate {
public:
    virtual ~TGPSCoordinate() = default;
    TGPSCoordinate(const TGPSCoordinate&) = delete;
    TGPSCoordinate& operator=(const TGPSCoordinate&) = delete;

    // Elements 0, 1 and 2 of the coordinate tag; 0/0 when missing.
    TTiffLongWordFraction GetDegrees() const;
    TTiffLongWordFraction GetMinutes() const;
    TTiffLongWordFraction GetSeconds() const;

    // "51,30,2N" (degrees, minutes and seconds as rationals, then the
    // reference tag's text), or "51,30.5N" when there are no seconds; empty
    // when degrees or minutes are missing.
    std::string GetAsString() const;
    std::string ToString() const { return GetAsString(); }

    // Degrees or minutes are missing, or the reference is none of the two
    // letters of this coordinate.
    bool MissingOrInvalid() const;

    TCustomExifData& GetOwner() const { return FOwner; }
    TTiffTagID GetTagID() const { return FTagID; }
    TTiffTagID GetRefTagID() const { return static_cast<TTiffTagID>(FTagID - 1); }

protected:
    TGPSCoordinate(TCustomExifData& owner, TTiffTagID tagID, std::string_view xmpName)
        : FOwner(owner), FTagID(tagID), FXMPName(xmpName) {}

    // The first character of the reference tag (an ASCII tag with a character
    // and its NUL), in upper case; 0 otherwise.
    char GetDirectionChar() const;
    // 0 removes the reference and the XMP property; any other letter is
    // written, and XMP gets the coordinate with it.
    void SetDirectionChar(char direction);
    // The two letters this coordinate may have.
    virtual bool IsDirection(char direction) const = 0;

    // Writes the three rationals (missing seconds as 0/1) and the reference.
    // Missing degrees or minutes remove the coordinate.
    void AssignValue(TTiffLongWordFraction degrees, TTiffLongWordFraction minutes,
                     TTiffLongWordFraction seconds, char direction);
    // A copy of the source's coordinate tag and its reference; a source
    // without coordinate tag removes this one.
    void AssignCoordinate(const TGPSCoordinate* source);

private:
    TExifSection& GPSSection() const;
    // The reference when it is one of this coordinate's letters, else 0.
    char ValidDirection() const;
    void Remove();
    void MirrorToXMP();

    TCustomExifData& FOwner;
    TTiffTagID FTagID;
    std::string FXMPName;
};

class TGPSLatitude final : public TGPSCoordinate {
public:
    // GPSLatitude (tag 2) or GPSDestLatitude (tag 20), by its tag and its
    // XMP name.
    TGPSLatitude(TCustomExifData& owner, TTiffTagID tagID, std::string_view xmpName)
        : TGPSCoordinate(owner, tagID, xmpName) {}

    // "N" or "S", in either case.
    TGPSLatitudeRef GetDirection() const;
    void SetDirection(TGPSLatitudeRef value);

    // Null, or a source without coordinate, removes the coordinate.
    void Assign(const TGPSLatitude* source);
    void Assign(TTiffLongWordFraction degrees, TTiffLongWordFraction minutes,
                TTiffLongWordFraction seconds, TGPSLatitudeRef direction);
    void Assign(std::uint32_t degrees, std::uint32_t minutes, TTiffLongWordFraction seconds,
                TGPSLatitudeRef direction);
    // ERangeError when the seconds make no rational.
    void Assign(std::uint32_t degrees, std::uint32_t minutes, TFixedDecimal seconds,
                TGPSLatitudeRef direction);
    void Assign(std::uint32_t degrees, std::uint32_t minutes, std::uint32_t seconds,
                TGPSLatitudeRef direction);

protected:
    bool IsDirection(char direction) const override;
};

class TGPSLongitude final : public TGPSCoordinate {
public:
    // GPSLongitude (tag 4) or GPSDestLongitude (tag 22).
    TGPSLongitude(TCustomExifData& owner, TTiffTagID tagID, std::string_view xmpName)
        : TGPSCoordinate(owner, tagID, xmpName) {}

    // "E" or "W", in either case.
    TGPSLongitudeRef GetDirection() const;
    void SetDirection(TGPSLongitudeRef value);

    void Assign(const TGPSLongitude* source);
    void Assign(TTiffLongWordFraction degrees, TTiffLongWordFraction minutes,
                TTiffLongWordFraction seconds, TGPSLongitudeRef direction);
    void Assign(std::uint32_t degrees, std::uint32_t minutes, TTiffLongWordFraction seconds,
                TGPSLongitudeRef direction);
    void Assign(std::uint32_t degrees, std::uint32_t minutes, TFixedDecimal seconds,
                TGPSLongitudeRef direction);
    void Assign(std::uint32_t degrees, std::uint32_t minutes, std::uint32_t seconds,
                TGPSLongitudeRef direction);

protected:
    bool IsDirection(char direction) const override;
};

} // namespace Kestrix::Exif
