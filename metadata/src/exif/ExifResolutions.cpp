// Resolutions: two rationals and a unit, with their XMP mirrors.
#include "kestrix/exif/ExifResolutions.h"

#include "ExifValueObjectSupport.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/platform/Text.h"

#include <array>
#include <cstring>

namespace Kestrix::Exif {

// The section is picked from the owner by the kind in FInfo, so one class serves the general,
// details and thumbnail sections.
TExifSection& TCustomExifResolution::GetSection() const {
    return FOwner.GetSection(FInfo.SectionKind);
}

void TCustomExifResolution::Mirror(std::string_view xmpName, std::string_view value) {
    // A schema of xsUnknown means the resolution has no XMP mirror, and every Mirror call becomes
    // a no-op.
    if (FInfo.Schema != TXMPNamespace::xsUnknown) {
        // An empty value removes the property (and a lowercase TIFF twin).
        FOwner.GetXMPPacket().UpdateProperty(FInfo.Schema, xmpName, value);
    }
}

TTiffLongWordFraction TCustomExifResolution::GetX() const {
    return GetSection().GetFractionValue(FInfo.XTagID, 0);
}

TTiffLongWordFraction TCustomExifResolution::GetY() const {
    return GetSection().GetFractionValue(FInfo.YTagID, 0);
}

void TCustomExifResolution::SetFraction(TTiffTagID id, std::string_view xmpName,
                                        TTiffLongWordFraction value) {
    // The fraction is stored at index 0 of the tag, then its AsString text is sent to the mirror
    // under the given XMP name.
    GetSection().SetFractionValue(id, 0, value);
    Mirror(xmpName, value.AsString());
}

void TCustomExifResolution::SetX(TTiffLongWordFraction value) {
    SetFraction(FInfo.XTagID, FInfo.XName, value);
}

void TCustomExifResolution::SetY(TTiffLongWordFraction value) {
    SetFraction(FInfo.YTagID, FInfo.YName, value);
}

bool TCustomExifResolution::HasUnitTag() const {
    std::uint16_t value = 0;
    // HasUnitTag reports whether the unit tag can be read at all. This lets callers tell an absent
    // tag apart from the ruInch that GetUnit falls back to.
    return GetSection().TryGetWordValue(FInfo.UnitTagID, 0, value);
}

TExifResolutionUnit TCustomExifResolution::GetUnit() const {
    std::uint16_t value = 0;
    // A missing or unreadable unit tag reads as ruInch. A stored word is cast to the enum without
    // a range check.
    return GetSection().TryGetWordValue(FInfo.UnitTagID, 0, value)
               ? static_cast<TExifResolutionUnit>(value)
               : TExifResolutionUnit::ruInch;
}

void TCustomExifResolution::SetUnit(TExifResolutionUnit value) {
    const auto word = static_cast<std::uint16_t>(value);
    // The two bytes of the word are copied in host byte order into a buffer. StoreTag then writes
    // that buffer as one SHORT value.
    std::array<std::uint8_t, sizeof(word)> bytes{};
    std::memcpy(bytes.data(), &word, sizeof(word));
    Detail::StoreTag(GetSection(), FInfo.UnitTagID, TTiffDataType::tdShort, 1, bytes);
    // For ruNone an empty string is mirrored, which removes the XMP property. Any other unit is
    // mirrored as the decimal text of its word.
    Mirror(FInfo.UnitName,
           value == TExifResolutionUnit::ruNone ? std::string() : std::to_string(word));
}

void TCustomExifResolution::RemoveUnit() {
    GetSection().Remove(FInfo.UnitTagID);
    Mirror(FInfo.UnitName, {});
}

// The resolution is usable only when both X and Y exist with the RATIONAL type. The unit tag is
// not checked here.
bool TCustomExifResolution::MissingOrInvalid() const {
    TExifSection& section = GetSection();
    return !section.TagExists(FInfo.XTagID, {TTiffDataType::tdRational}) ||
           !section.TagExists(FInfo.YTagID, {TTiffDataType::tdRational});
}

std::string TCustomExifResolution::ToString() const {
    if (MissingOrInvalid()) {
        return {};
    }
    const char* unit = "";
    // Inches get a " suffix, centimetres get cm, and any other unit gets none. For example, 72/1
    // by 72/1 in inches gives 72" x 72".
    switch (GetUnit()) {
    case TExifResolutionUnit::ruInch:
        unit = "\"";
        break;
    case TExifResolutionUnit::ruCentimetre:
        unit = "cm";
        break;
    default:
        break;
    }
    return Format("%g%s x %g%s", static_cast<double>(GetX().Quotient()), unit,
                  static_cast<double>(GetY().Quotient()), unit);
}

void TCustomExifResolution::Assign(const TCustomExifResolution* source) {
    // The update scope brackets every tag and mirror change made by the assignment into one update
    // of the owner.
    const Detail::TUpdateScope update(FOwner);
    // A null source or a source missing X or Y clears all three tags and empties all three
    // mirrors.
    if (source == nullptr || source->MissingOrInvalid()) {
        GetSection().Remove({FInfo.XTagID, FInfo.YTagID, FInfo.UnitTagID});
        Mirror(FInfo.XName, {});
        Mirror(FInfo.YName, {});
        Mirror(FInfo.UnitName, {});
        return;
    }
    // All source values are read before any write, so the writes made here cannot change what is
    // being copied.
    const TTiffLongWordFraction x = source->GetX();
    const TTiffLongWordFraction y = source->GetY();
    const bool hasUnit = source->HasUnitTag();
    const TExifResolutionUnit unit = source->GetUnit();
    SetX(x);
    SetY(y);
    // A source without a unit tag leads to removing the unit here, rather than writing the ruInch
    // that GetUnit reports by default.
    if (hasUnit) {
        SetUnit(unit);
    } else {
        RemoveUnit();
    }
}

TImageResolution::TImageResolution(TCustomExifData& owner)
    : TCustomExifResolution(owner,
                            {TExifSectionKind::esGeneral, TagIDs::ttXResolution,
                             TagIDs::ttYResolution, TagIDs::ttResolutionUnit, TXMPNamespace::xsTIFF,
                             "XResolution", "YResolution", "ResolutionUnit"}) {}

TFocalPlaneResolution::TFocalPlaneResolution(TCustomExifData& owner)
    : TCustomExifResolution(owner,
                            {TExifSectionKind::esDetails, TagIDs::ttFocalPlaneXResolution,
                             TagIDs::ttFocalPlaneYResolution, TagIDs::ttFocalPlaneResolutionUnit,
                             TXMPNamespace::xsExif, "FocalPlaneXResolution",
                             "FocalPlaneYResolution", "FocalPlaneResolutionUnit"}) {}

// The thumbnail resolution has schema xsUnknown and empty XMP names, so its setters change only
// the thumbnail section and never the XMP packet.
TThumbnailResolution::TThumbnailResolution(TCustomExifData& owner)
    : TCustomExifResolution(owner, {TExifSectionKind::esThumbnail,
                                    TagIDs::ttXResolution,
                                    TagIDs::ttYResolution,
                                    TagIDs::ttResolutionUnit,
                                    TXMPNamespace::xsUnknown,
                                    {},
                                    {},
                                    {}}) {}

} // namespace Kestrix::Exif
