// The ISO speed ratings of an EXIF container: tag 0x8827 of the Exif
// sub-directory, a list of SHORT values (most cameras store one), mirrored as
// the seq "ISOSpeedRatings" of the EXIF schema in XMP.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Kestrix::Exif {

class TCustomExifData;
class TExifTag;

// A view over the tag; only a SHORT (or SSHORT) tag counts as one.
class TISOSpeedRatings {
public:
    explicit TISOSpeedRatings(TCustomExifData& owner) : FOwner(owner) {}
    TISOSpeedRatings(const TISOSpeedRatings&) = delete;
    TISOSpeedRatings& operator=(const TISOSpeedRatings&) = delete;

    // Copies the values; null, or a source without the tag, removes the tag
    // and its XMP property.
    void Assign(const TISOSpeedRatings* source);

    // "100,200"; empty when missing.
    std::string GetAsString() const;
    // Empty text removes the tag. Otherwise the comma text becomes the tag's
    // values, as SHORT whatever the tag held before. ERangeError for a value
    // outside 0..65535 and EConvertError for one that is no number, before
    // anything changes.
    void SetAsString(const std::string& value);
    std::string ToString() const { return GetAsString(); }

    std::int32_t GetCount() const;
    // 0 or less removes the tag; otherwise the tag keeps its first values and
    // new ones are 0.
    void SetCount(std::int32_t value);
    // 0 outside 0..Count-1.
    std::uint16_t GetItem(std::int32_t index) const;
    // EListError "List index out of bounds (%d)" outside 0..Count-1.
    void SetItem(std::int32_t index, std::uint16_t value);

    // No SHORT or SSHORT tag with a value.
    bool MissingOrInvalid() const;

    TCustomExifData& GetOwner() const { return FOwner; }

private:
    const TExifTag* TypedTag() const;
    void Store(const std::vector<std::uint16_t>& values);
    void Remove();

    TCustomExifData& FOwner;
};

} // namespace Kestrix::Exif
