// What the container's value objects share (library-internal): the update
// bracket as a scope, and finding or adding a tag in whichever kind of section
// the container has.
#pragma once

#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifErrors.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace Kestrix::Exif::Detail {

// Changes made while it lives reach OnChange once, when it ends.
class TUpdateScope {
public:
    explicit TUpdateScope(TCustomExifData& owner) : FOwner(owner) { FOwner.BeginUpdate(); }
    ~TUpdateScope() { FOwner.EndUpdate(); }
    TUpdateScope(const TUpdateScope&) = delete;
    TUpdateScope& operator=(const TUpdateScope&) = delete;

private:
    TCustomExifData& FOwner;
};

// The tag, added with the given type and count when missing. A section that
// may not gain tags refuses with EIllegalEditOfExifData, as its own setters do.
inline TExifTag& FindOrAddTag(TExifSection& section, TTiffTagID id, TTiffDataType dataType,
                              std::int32_t elementCount) {
    if (TExifTag* const tag = section.Find(id)) {
        return *tag;
    }
    auto* const extendable = dynamic_cast<TExtendableExifSection*>(&section);
    if (extendable == nullptr) {
        throw EIllegalEditOfExifData();
    }
    return extendable->Add(id, dataType, elementCount);
}

// Replaces the tag's type, count and data (the tag found or added); nothing
// changes when they are equal already, so a value written again is no edit.
inline void StoreTag(TExifSection& section, TTiffTagID id, TTiffDataType dataType,
                     std::int32_t elementCount, std::span<const std::uint8_t> data) {
    TExifTag& tag = FindOrAddTag(section, id, dataType, elementCount);
    const auto current = tag.GetBytes();
    if (tag.GetDataType() == dataType && tag.GetElementCount() == elementCount &&
        std::equal(current.begin(), current.end(), data.begin(), data.end())) {
        return;
    }
    // A copy: `data` may be the tag's own bytes, which the update moves.
    const std::vector<std::uint8_t> copy(data.begin(), data.end());
    tag.UpdateData(dataType, elementCount, copy.data());
}

// Each value object that has any of its tags copies itself: its value is
// stored again in the form its setters write and mirrored again, and tags it
// cannot read are removed. Objects without tags are left alone.
void RewriteValueObjects(TCustomExifData& data);

} // namespace Kestrix::Exif::Detail
