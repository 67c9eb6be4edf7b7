// The three resolutions of an EXIF container: the image's (IFD0), the
// thumbnail's (IFD1) and the focal plane's (Exif sub-directory), each an X and
// a Y rational with a unit.
#pragma once

#include "kestrix/exif/ExifSectionKind.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/tiff/TiffFraction.h"
#include "kestrix/tiff/TiffTypes.h"
#include "kestrix/xmp/XMPNamespaces.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Kestrix::Exif {

class TCustomExifData;
class TExifSection;

// The values TIFF and EXIF define for a resolution unit; a file may hold
// others, which read as they are.
enum class TExifResolutionUnit : std::uint16_t {
    ruNone = 1,
    ruInch = 2,
    ruCentimetre = 3,
};

// A view over three tags of one section, mirrored into XMP where the
// resolution has an XMP form.
class TCustomExifResolution {
public:
    virtual ~TCustomExifResolution() = default;
    TCustomExifResolution(const TCustomExifResolution&) = delete;
    TCustomExifResolution& operator=(const TCustomExifResolution&) = delete;

    // Copies X, Y and, when the source has its tag, the unit (else the unit
    // tag goes, so that both read the default). Null, or a missing source,
    // removes the three tags and their XMP properties. Any resolution may be
    // the source.
    virtual void Assign(const TCustomExifResolution* source);

    // 0/0 when missing. Setting 0/0 removes the tag.
    TTiffLongWordFraction GetX() const;
    void SetX(TTiffLongWordFraction value);
    TTiffLongWordFraction GetY() const;
    void SetY(TTiffLongWordFraction value);
    // Inches when the tag is missing, as TIFF and EXIF define it.
    TExifResolutionUnit GetUnit() const;
    // One SHORT. In XMP, "none" (which XMP does not know) removes the unit.
    void SetUnit(TExifResolutionUnit value);

    // Not both X and Y are RATIONAL tags.
    bool MissingOrInvalid() const;
    // 72" x 72", 118cm x 118cm, or 300 x 300 without a unit; empty when
    // missing.
    std::string ToString() const;

    TExifSection& GetSection() const;

protected:
    struct TTagInfo {
        TExifSectionKind SectionKind;
        TTiffTagID XTagID = TagIDs::ttXResolution;
        TTiffTagID YTagID = TagIDs::ttYResolution;
        TTiffTagID UnitTagID = TagIDs::ttResolutionUnit;
        // xsUnknown: no XMP form.
        TXMPNamespace Schema = TXMPNamespace::xsUnknown;
        std::string_view XName;
        std::string_view YName;
        std::string_view UnitName;
    };

    TCustomExifResolution(TCustomExifData& owner, const TTagInfo& info)
        : FOwner(owner), FInfo(info) {}

private:
    bool HasUnitTag() const;
    void RemoveUnit();
    void SetFraction(TTiffTagID id, std::string_view xmpName, TTiffLongWordFraction value);
    void Mirror(std::string_view xmpName, std::string_view value);

    TCustomExifData& FOwner;
    TTagInfo FInfo;
};

// XResolution, YResolution and ResolutionUnit of IFD0; tiff: in XMP.
class TImageResolution final : public TCustomExifResolution {
public:
    explicit TImageResolution(TCustomExifData& owner);
};

// FocalPlaneXResolution, ... of the Exif sub-directory; exif: in XMP.
class TFocalPlaneResolution final : public TCustomExifResolution {
public:
    explicit TFocalPlaneResolution(TCustomExifData& owner);
};

// The thumbnail's resolution in IFD1; XMP has none.
class TThumbnailResolution final : public TCustomExifResolution {
public:
    explicit TThumbnailResolution(TCustomExifData& owner);
};

} // namespace Kestrix::Exif
