// ISO speed ratings: a SHORT list and its XMP seq.
#include "kestrix/exif/ISOSpeedRatings.h"

#include "ExifValueObjectSupport.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/platform/Exceptions.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Kestrix::Exif {

namespace {

// Name of the XMP seq in the exif namespace that mirrors the tag's values.
constexpr std::string_view XMPName = "ISOSpeedRatings";

TExifSection& Details(TCustomExifData& owner) {
    return owner.GetSection(TExifSectionKind::esDetails);
}

// Reads each element as a 16-bit word, as many as the tag's element count says; a tag with no
// elements gives an empty vector.
std::vector<std::uint16_t> WordsOf(const TExifTag& tag) {
    std::vector<std::uint16_t> values(static_cast<std::size_t>(tag.GetElementCount()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = tag.ReadWord(static_cast<std::int32_t>(i), 0);
    }
    return values;
}

} // namespace

// The tag counts only when it is SHORT or SSHORT. With any other type every getter acts as if the
// tag were missing: empty text, a count of 0, item 0, and SetItem throws.
const TExifTag* TISOSpeedRatings::TypedTag() const {
    const TExifTag* const tag = Details(FOwner).Find(TagIDs::ttISOSpeedRatings);
    if (tag == nullptr || (tag->GetDataType() != TTiffDataType::tdShort &&
                           tag->GetDataType() != TTiffDataType::tdSShort)) {
        return nullptr;
    }
    return tag;
}

// An empty list removes both tag and seq. Otherwise the words are copied as they lie in memory,
// two bytes each, so three values give six bytes and an element count of 3.
void TISOSpeedRatings::Store(const std::vector<std::uint16_t>& values) {
    if (values.empty()) {
        Remove();
        return;
    }
    std::vector<std::uint8_t> bytes(values.size() * sizeof(std::uint16_t));
    std::memcpy(bytes.data(), values.data(), bytes.size());
    Detail::StoreTag(Details(FOwner), TagIDs::ttISOSpeedRatings, TTiffDataType::tdShort,
                     static_cast<std::int32_t>(values.size()), bytes);
    // The seq always shows the tag as a whole, so it can never fall out of
    // step with it, whatever length it had.
    std::vector<std::string> items;
    items.reserve(values.size());
    for (const std::uint16_t value : values) {
        items.push_back(std::to_string(value));
    }
    FOwner.GetXMPPacket().UpdateSeqProperty(TXMPNamespace::xsExif, XMPName, items);
}

// Tag and XMP property go together, so neither is left without the other.
void TISOSpeedRatings::Remove() {
    Details(FOwner).Remove(TagIDs::ttISOSpeedRatings);
    FOwner.GetXMPPacket().RemoveProperty(TXMPNamespace::xsExif, XMPName);
}

// A null, missing or empty source clears this one. Otherwise the source's words are stored here as
// SHORT, which also rebuilds the seq.
void TISOSpeedRatings::Assign(const TISOSpeedRatings* source) {
    if (source == nullptr || source->MissingOrInvalid()) {
        Remove();
        return;
    }
    Store(WordsOf(*source->TypedTag()));
}

std::string TISOSpeedRatings::GetAsString() const {
    const TExifTag* const tag = TypedTag();
    return tag != nullptr ? tag->GetAsString() : std::string();
}

// An empty string removes the tag instead of storing an empty list.
void TISOSpeedRatings::SetAsString(const std::string& value) {
    if (value.empty()) {
        Remove();
        return;
    }
    // Parsed on a tag of its own first: a bad item leaves the container as it
    // was, and the values become SHORT whatever type the tag had.
    TExifTag parsed(TagIDs::ttISOSpeedRatings, TTiffDataType::tdShort, 0);
    parsed.SetAsString(value);
    Store(WordsOf(parsed));
}

std::int32_t TISOSpeedRatings::GetCount() const {
    const TExifTag* const tag = TypedTag();
    return tag != nullptr ? tag->GetElementCount() : 0;
}

// Zero or a negative count removes the tag. Unlike TypedTag, Find accepts a tag of any type here.
// New slots are 0, so a LONG tag {100, 70000} set to 3 becomes SHORT {100, 65535, 0}.
void TISOSpeedRatings::SetCount(std::int32_t value) {
    if (value <= 0) {
        Remove();
        return;
    }
    std::vector<std::uint16_t> values(static_cast<std::size_t>(value));
    // Any integer tag keeps its first values, a LONG one capped to SHORT.
    if (const TExifTag* const tag = Details(FOwner).Find(TagIDs::ttISOSpeedRatings)) {
        const std::int32_t kept = std::min(tag->GetElementCount(), value);
        for (std::int32_t i = 0; i < kept; ++i) {
            values[static_cast<std::size_t>(i)] =
                static_cast<std::uint16_t>(std::min<std::uint32_t>(
                    tag->ReadLongWord(i, 0), std::numeric_limits<std::uint16_t>::max()));
        }
    }
    Store(values);
}

std::uint16_t TISOSpeedRatings::GetItem(std::int32_t index) const {
    const TExifTag* const tag = TypedTag();
    return tag != nullptr ? tag->ReadWord(index, 0) : 0;
}

// The index must lie within the current count, so a missing or wrongly typed tag always throws.
// The whole list is stored again so the seq follows the change.
void TISOSpeedRatings::SetItem(std::int32_t index, std::uint16_t value) {
    const TExifTag* const tag = TypedTag();
    if (tag == nullptr || index < 0 || index >= tag->GetElementCount()) {
        throw EListError(index);
    }
    std::vector<std::uint16_t> values = WordsOf(*tag);
    values[static_cast<std::size_t>(index)] = value;
    Store(values);
}

// A typed tag with no elements counts as missing, so Assign removes rather than copies it.
bool TISOSpeedRatings::MissingOrInvalid() const {
    const TExifTag* const tag = TypedTag();
    return tag == nullptr || tag->GetElementCount() == 0;
}

} // namespace Kestrix::Exif
