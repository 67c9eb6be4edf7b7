/*
 * Holds one tag: its ID, data type, element count and a byte buffer, optionally inside a
 * TExifSection that owns it. Every edit first calls CheckChange, which may throw and so leave the
 * tag untouched. The buffer then changes, and Changed clears the cached text and marks the section
 * modified. An ID change also makes the section move the tag back into sorted order. A tag without
 * a section skips every check and report.
 */
#include "kestrix/exif/ExifTag.h"

#include "ExifElements.h"
#include "kestrix/base/IIMHeader.h"
#include "kestrix/exif/ExifErrors.h"
#include "kestrix/exif/ExifSection.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/tiff/TiffErrors.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Kestrix::Exif {

using Detail::IsIntegerType;
using Detail::LoadElement;
using Detail::LoadIntegerElement;
using Detail::StoreIntegerElement;

namespace {

// Tag data must stay addressable by a 32-bit signed size, as in a TIFF entry.
std::int32_t CheckedDataSize(TTiffDataType type, std::int32_t elementCount) {
    // The product is computed in 64 bits so it cannot wrap before the check. Example: 600,000,000
    // DOUBLE elements make 4.8e9 bytes, which throws ERangeError.
    const std::int64_t size = static_cast<std::int64_t>(elementCount) * TiffElementSize(type);
    if (size > INT32_MAX) {
        throw ERangeError();
    }
    return static_cast<std::int32_t>(size);
}

// The first two bytes of every padding tag's data.
constexpr std::uint8_t PaddingMarker[] = {0x1C, 0xEA};

} // namespace

TExifTag::TExifTag(TTiffTagID id, TTiffDataType dataType, std::int32_t elementCount)
    : TExifTag(nullptr, id, dataType, elementCount) {}

// A negative count is clamped to 0. The size at construction becomes FOriginalDataSize, which
// CheckChange uses to limit growth in non-extendable sections.
TExifTag::TExifTag(TExifSection* section, TTiffTagID id, TTiffDataType dataType,
                   std::int32_t elementCount)
    : FDataType(dataType), FElementCount(std::max(elementCount, 0)), FID(id), FSection(section) {
    FOriginalDataSize = CheckedDataSize(FDataType, FElementCount);
    ResizeData(FOriginalDataSize);
}

TExifTag::~TExifTag() = default;

void TExifTag::Delete() {
    if (FSection != nullptr) {
        FSection->DeleteTag(*this);
    }
}

// A null source empties the tag. The ID is copied only when this tag has no section or the source
// lives in another one. Within one section, copying the ID would clash with the source tag and
// throw ETagAlreadyExists.
void TExifTag::Assign(const TExifTag* source) {
    if (source == nullptr) {
        SetElementCount(0);
        return;
    }
    if (source == this) {
        return;
    }
    if (FSection == nullptr || source->FSection != FSection) {
        SetID(source->FID);
    }
    const std::vector<std::uint8_t> data(source->GetBytes().begin(), source->GetBytes().end());
    UpdateData(source->FDataType, source->FElementCount, data.data());
}

// The text cache is cleared on every change, so GetAsString rebuilds it.
void TExifTag::Changed() {
    FAsStringCache.clear();
    if (FSection != nullptr) {
        FSection->Changed();
    }
}

// Example for a non-extendable section: a tag loaded with 8 bytes may not grow to 12, but may
// change to any size up to 4, since that fits in the entry. Renaming requires an extendable
// section and an unused ID. Touching MakerNote in the details section resets the owner's
// maker-note type before the edit takes place.
void TExifTag::CheckChange(TTiffTagID newID, std::int64_t newDataSize) {
    if (FSection == nullptr) {
        return;
    }
    if (newID != FID) {
        if (!FSection->IsExtendable()) {
            throw EIllegalEditOfExifData();
        }
        if (FSection->Find(newID) != nullptr) {
            throw ETagAlreadyExists(newID);
        }
    }
    if (newDataSize > 4 && newDataSize > FOriginalDataSize && !FSection->IsExtendable()) {
        throw EIllegalEditOfExifData();
    }
    if (FSection->FKind == TExifSectionKind::esDetails && FSection->FOwner != nullptr &&
        (FID == TagIDs::ttMakerNote || newID == TagIDs::ttMakerNote)) {
        FSection->FOwner->ResetMakerNoteType();
    }
}

// Writes to FData are enabled only for the resize, so other code cannot resize the buffer
// directly.
void TExifTag::ResizeData(std::int32_t newSize) {
    FData.SetDisableChanges(false);
    FData.SetSize(newSize);
    FData.SetDisableChanges(true);
}

std::uint8_t* TExifTag::MutableData() {
    return FData.GetMemory();
}

// Type and count stay as they are; the whole current buffer is overwritten. memmove allows the
// source to overlap the buffer.
void TExifTag::UpdateData(const void* newData) {
    if (newData == nullptr) {
        return;
    }
    CheckChange(FID, GetDataSize());
    if (GetDataSize() > 0) {
        std::memmove(MutableData(), newData, static_cast<std::size_t>(GetDataSize()));
    }
    Changed();
}

void TExifTag::UpdateData(TTiffDataType newDataType, std::int32_t newElementCount,
                          const void* newData) {
    newElementCount = std::max(newElementCount, 0);
    // Nothing happens when there is no new data and neither type nor count changes.
    if (newData == nullptr && newDataType == FDataType && newElementCount == FElementCount) {
        return;
    }
    const std::int32_t newSize = CheckedDataSize(newDataType, newElementCount);
    CheckChange(FID, newSize);
    const std::int32_t oldSize = GetDataSize();
    const int oldElementSize = TiffElementSize(FDataType);
    const int newElementSize = TiffElementSize(newDataType);
    // The source may lie in this tag's own buffer, which the resize may move.
    std::vector<std::uint8_t> copiedData;
    if (newData != nullptr) {
        const auto* first = static_cast<const std::uint8_t*>(newData);
        copiedData.assign(first, first + newSize);
    }
    // Integer values survive a change of element width (the byte sizes may
    // well be equal: one LONG becoming two SHORTs).
    std::vector<std::int64_t> savedValues;
    // Example: SHORT [1, 2, 3] changed to 2 LONG elements with no new data. The values 1 and 2 are
    // saved, the first min(6, 8) bytes of the 8-byte buffer are zeroed, and 1 and 2 are stored as
    // LONGs.
    if (newData == nullptr && oldElementSize != newElementSize && IsIntegerType(FDataType) &&
        IsIntegerType(newDataType) && FElementCount > 0 && newElementCount > 0) {
        const auto count = static_cast<std::size_t>(std::min(FElementCount, newElementCount));
        savedValues.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            savedValues.push_back(LoadIntegerElement(FDataType, GetBytes(), i));
        }
    }
    ResizeData(newSize);
    if (newData != nullptr) {
        std::copy(copiedData.begin(), copiedData.end(), MutableData());
    } else if (oldElementSize != newElementSize) {
        // Zeroing keeps stale bytes of the old width out of elements that are not stored back.
        // That covers all of them when a type is not an integer type.
        std::fill_n(MutableData(), std::min(oldSize, newSize), std::uint8_t{0});
        for (std::size_t i = 0; i < savedValues.size(); ++i) {
            StoreIntegerElement(newDataType, MutableData(), i, savedValues[i]);
        }
    }
    // Type and count change only after every step that can throw, so a refused edit leaves them as
    // they were.
    FDataType = newDataType;
    FElementCount = newElementCount;
    Changed();
}

void TExifTag::SetDataType(TTiffDataType value) {
    if (value != FDataType) {
        UpdateData(value, FElementCount);
    }
}

void TExifTag::SetElementCount(std::int32_t value) {
    if (value != FElementCount) {
        UpdateData(FDataType, value);
    }
}

// FID is set before TagIDChanged, because the section reinserts the tag by its current FID.
void TExifTag::SetID(TTiffTagID value) {
    if (value == FID) {
        return;
    }
    CheckChange(value, GetDataSize());
    FID = value;
    if (FSection != nullptr) {
        FSection->TagIDChanged(*this);
    }
    Changed();
}

// BYTE and SBYTE values are zero-extended, and SSHORT returns its raw bits. Every other type, or
// an index out of range, gives the default.
std::uint16_t TExifTag::ReadWord(std::int32_t index, std::uint16_t defaultValue) const {
    if (index < 0 || index >= FElementCount) {
        return defaultValue;
    }
    const auto at = static_cast<std::size_t>(index);
    switch (FDataType) {
    case TTiffDataType::tdByte:
    case TTiffDataType::tdSByte:
        return LoadElement<std::uint8_t>(GetBytes(), at);
    case TTiffDataType::tdShort:
    case TTiffDataType::tdSShort:
        return LoadElement<std::uint16_t>(GetBytes(), at);
    default:
        return defaultValue;
    }
}

// Non-integer types return the default.
std::uint32_t TExifTag::ReadLongWord(std::int32_t index, std::uint32_t defaultValue) const {
    if (index < 0 || index >= FElementCount) {
        return defaultValue;
    }
    switch (FDataType) {
    case TTiffDataType::tdLong:
    case TTiffDataType::tdSLong:
        return LoadElement<std::uint32_t>(GetBytes(), static_cast<std::size_t>(index));
    case TTiffDataType::tdByte:
    case TTiffDataType::tdSByte:
    case TTiffDataType::tdShort:
    case TTiffDataType::tdSShort:
        return ReadWord(index, 0);
    default:
        return defaultValue;
    }
}

// Each fraction takes two 32-bit slots, numerator then denominator, so element i begins at slot
// 2i. SRATIONAL values come back as unsigned bits.
TTiffLongWordFraction TExifTag::ReadFraction(std::int32_t index,
                                             TTiffLongWordFraction defaultValue) const {
    if (index < 0 || index >= FElementCount ||
        (FDataType != TTiffDataType::tdRational && FDataType != TTiffDataType::tdSRational)) {
        return defaultValue;
    }
    const auto at = static_cast<std::size_t>(index) * 2;
    return {LoadElement<std::uint32_t>(GetBytes(), at),
            LoadElement<std::uint32_t>(GetBytes(), at + 1)};
}

// Windows string data is recognised only in the general section, as BYTE data within the inclusive
// ID range.
bool TExifTag::HasWindowsStringData() const {
    return FSection != nullptr && FSection->FKind == TExifSectionKind::esGeneral &&
           FDataType == TTiffDataType::tdByte && FID >= TagIDs::ttWindowsTitle &&
           FID <= TagIDs::ttWindowsSubject;
}

// The tag must have the padding ID, UNDEFINED type, at least two bytes and the marker at their
// start.
bool TExifTag::IsPadding() const {
    return FID == TagIDs::ttPadding && FDataType == TTiffDataType::tdUndefined &&
           FElementCount > 1 && GetBytes()[0] == PaddingMarker[0] &&
           GetBytes()[1] == PaddingMarker[1];
}

void TExifTag::SetAsPadding(TExifPaddingTagSize size) {
    if (size < MinExifPaddingTagSize) {
        throw ERangeError();
    }
    // Both checks before either change, so a refusal leaves the tag as it was.
    CheckChange(TagIDs::ttPadding, size);
    // The data is the marker followed by zeros, size bytes in all.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(size), 0);
    std::copy(std::begin(PaddingMarker), std::end(PaddingMarker), data.begin());
    SetID(TagIDs::ttPadding);
    UpdateData(TTiffDataType::tdUndefined, size, data.data());
}

bool TExifTag::EnforcesASCII() const {
    return FSection != nullptr && FSection->FOwner != nullptr &&
           FSection->FOwner->GetEnforceASCII();
}

// Exif data is never reported inside a tag's data here, whatever the argument.
bool TExifTag::IsExifBlock(bool) {
    return false;
}

bool TExifTag::IsXMPBlock(bool) {
    return false;
}

// The position is reset before and after the check, so the scan starts at the first byte and later
// readers of FData start there too.
bool TExifTag::IsIPTCBlock(bool checkID) {
    if (checkID && FID != TagIDs::ttIPTC) {
        return false;
    }
    FData.SetPosition(0);
    const bool result = StartsWithIIMHeader(FData);
    FData.SetPosition(0);
    return result;
}

std::shared_ptr<ITiffDirectory> TExifTag::GetParent() const {
    // A borrowed view: sections are not reference counted.
    return std::shared_ptr<ITiffDirectory>(std::shared_ptr<ITiffDirectory>(), FSection);
}

} // namespace Kestrix::Exif
