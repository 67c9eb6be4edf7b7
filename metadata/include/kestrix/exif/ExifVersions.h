// The four version tags of an EXIF container: ExifVersion and
// FlashpixVersion ("0230": four digit characters), the Interoperability
// version (the same form) and GPSVersionID (the numbers 2, 3, 0, 0).
#pragma once

#include "kestrix/exif/ExifSectionKind.h"
#include "kestrix/tiff/TiffTypes.h"

#include <cstdint>
#include <string>

namespace Kestrix::Exif {

class TCustomExifData;

// One digit of a version, 0..9.
using TExifVersionElement = std::uint8_t;

// A view over one version tag of the container. The major number is element
// `MajorIndex` of the tag, the minor number and the release the two after it;
// in "0230" the leading "0" is the major number's tens digit, which no
// version has needed.
class TCustomExifVersion {
public:
    virtual ~TCustomExifVersion() = default;
    TCustomExifVersion(const TCustomExifVersion&) = delete;
    TCustomExifVersion& operator=(const TCustomExifVersion&) = delete;

    // Copies major, minor and release; null, or a missing source, removes the
    // tag. Any version may be the source.
    virtual void Assign(const TCustomExifVersion* source);

    // 0 when the tag is missing or any of the three is no digit (a byte
    // 0..9, or a character "0".."9").
    TExifVersionElement GetMajor() const;
    TExifVersionElement GetMinor() const;
    TExifVersionElement GetRelease() const;
    // Each setter writes the whole version in the tag's form: a new or short
    // tag is completed (to "0000", or to four zero numbers for GPS), and a
    // tens digit that is no digit becomes "0". ERangeError above 9.
    void SetMajor(TExifVersionElement value);
    void SetMinor(TExifVersionElement value);
    void SetRelease(TExifVersionElement value);

    // "2.30"; empty when missing.
    std::string GetAsString() const;
    // Empty text removes the tag. Otherwise the first character is the major
    // number, the second (the separator) is skipped, the third and fourth are
    // minor and release (0 when absent). ERangeError "Range check error" for a
    // character that is no decimal digit, before anything is written.
    void SetAsString(const std::string& value);
    std::string ToString() const { return GetAsString(); }

    // The major number is 0: the tag is missing, or holds no version.
    bool MissingOrInvalid() const;

    TCustomExifData& GetOwner() const { return FOwner; }
    TExifSectionKind GetSectionKind() const { return FInfo.SectionKind; }
    TTiffTagID GetTagID() const { return FInfo.TagID; }

protected:
    struct TTagInfo {
        TExifSectionKind SectionKind;
        TTiffTagID TagID;
        std::int32_t MajorIndex = 1;
        // Digits stored as the characters "0".."9" rather than as numbers.
        bool StoreAsChar = true;
        TTiffDataType DataType = TTiffDataType::tdUndefined;
    };

    TCustomExifVersion(TCustomExifData& owner, const TTagInfo& info) : FOwner(owner), FInfo(info) {}

private:
    struct TElements {
        bool Valid = true;
        TExifVersionElement Major = 0;
        TExifVersionElement Minor = 0;
        TExifVersionElement Release = 0;
    };

    TElements ReadElements() const;
    void WriteElements(const TElements& elements);

    TCustomExifData& FOwner;
    TTagInfo FInfo;
};

// 0x9000 in the Exif sub-directory.
class TExifVersion final : public TCustomExifVersion {
public:
    explicit TExifVersion(TCustomExifData& owner);
};

// 0xA000 in the Exif sub-directory.
class TFlashPixVersion final : public TCustomExifVersion {
public:
    explicit TFlashPixVersion(TCustomExifData& owner);
};

// 0x0000 in the GPS sub-directory: BYTE numbers, the major number first.
class TGPSVersion final : public TCustomExifVersion {
public:
    explicit TGPSVersion(TCustomExifData& owner);
};

// 0x0002 in the Interoperability sub-directory.
class TInteropVersion final : public TCustomExifVersion {
public:
    explicit TInteropVersion(TCustomExifData& owner);
};

} // namespace Kestrix::Exif
