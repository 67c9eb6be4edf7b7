// Typed reads and writes of tag values: integers, fractions and strings.
#include "ExifElements.h"
#include "kestrix/exif/ExifErrors.h"
#include "kestrix/exif/ExifSection.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Text.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Kestrix::Exif {

namespace {

// The index must be a valid element index of the tag.
bool IsIndexOf(const TExifTag& tag, std::int32_t index) {
    return index >= 0 && index < tag.GetElementCount();
}

// The type sets nest: byte types lie within word types, which lie within long-word types. So a
// wider getter also accepts narrower integer data.
bool IsByteType(TTiffDataType type) {
    return type == TTiffDataType::tdByte || type == TTiffDataType::tdSByte;
}

bool IsWordType(TTiffDataType type) {
    return IsByteType(type) || type == TTiffDataType::tdShort || type == TTiffDataType::tdSShort;
}

bool IsLongWordType(TTiffDataType type) {
    return IsWordType(type) || type == TTiffDataType::tdLong || type == TTiffDataType::tdSLong;
}

} // namespace

// UNDEFINED is accepted too. The raw byte is returned, so an SBYTE of -1 comes back as 255.
bool TExifSection::TryGetByteValue(TTiffTagID id, std::int32_t index, std::uint8_t& value) const {
    const TExifTag* const tag = Find(id);
    if (tag == nullptr || !IsIndexOf(*tag, index) ||
        !(IsByteType(tag->GetDataType()) || tag->GetDataType() == TTiffDataType::tdUndefined)) {
        return false;
    }
    value = tag->GetBytes()[static_cast<std::size_t>(index)];
    return true;
}

// BYTE and SBYTE data is widened without sign extension: an SBYTE of -1 reads as 255.
bool TExifSection::TryGetWordValue(TTiffTagID id, std::int32_t index, std::uint16_t& value) const {
    const TExifTag* const tag = Find(id);
    if (tag == nullptr || !IsIndexOf(*tag, index) || !IsWordType(tag->GetDataType())) {
        return false;
    }
    value = tag->ReadWord(index, 0);
    return true;
}

// Any integer type up to 32 bits is accepted; narrower ones are read through ReadWord and
// zero-extended.
bool TExifSection::TryGetLongWordValue(TTiffTagID id, std::int32_t index,
                                       std::uint32_t& value) const {
    const TExifTag* const tag = Find(id);
    if (tag == nullptr || !IsIndexOf(*tag, index) || !IsLongWordType(tag->GetDataType())) {
        return false;
    }
    value = tag->ReadLongWord(index, 0);
    return true;
}

// A value outside [minValue, maxValue] yields the default just as a missing one does. Example: min
// 1, max 8 and a stored 9 give defaultValue.
std::uint8_t TExifSection::GetByteValue(TTiffTagID id, std::int32_t index,
                                        std::uint8_t defaultValue, std::uint8_t minValue,
                                        std::uint8_t maxValue) const {
    std::uint8_t value = 0;
    return TryGetByteValue(id, index, value) && value >= minValue && value <= maxValue
               ? value
               : defaultValue;
}

std::uint16_t TExifSection::GetWordValue(TTiffTagID id, std::int32_t index,
                                         std::uint16_t defaultValue, std::uint16_t minValue,
                                         std::uint16_t maxValue) const {
    std::uint16_t value = 0;
    return TryGetWordValue(id, index, value) && value >= minValue && value <= maxValue
               ? value
               : defaultValue;
}

// The 16 bits are reinterpreted as signed before the range check, so 0xFFFF becomes -1. An SBYTE
// of -1 arrives here as 255, not -1.
std::int16_t TExifSection::GetSmallIntValue(TTiffTagID id, std::int32_t index,
                                            std::int16_t defaultValue, std::int16_t minValue,
                                            std::int16_t maxValue) const {
    std::uint16_t word = 0;
    if (!TryGetWordValue(id, index, word)) {
        return defaultValue;
    }
    const auto value = static_cast<std::int16_t>(word);
    return value >= minValue && value <= maxValue ? value : defaultValue;
}

// A missing tag, a bad index or a non-word type gives a default-constructed TWordTagValue.
TWordTagValue TExifSection::GetWordValue(TTiffTagID id, std::int32_t index) const {
    std::uint16_t value = 0;
    return TryGetWordValue(id, index, value) ? TWordTagValue(value) : TWordTagValue();
}

TLongWordTagValue TExifSection::GetLongWordValue(TTiffTagID id, std::int32_t index) const {
    std::uint32_t value = 0;
    return TryGetLongWordValue(id, index, value) ? TLongWordTagValue(value) : TLongWordTagValue();
}

std::uint32_t TExifSection::GetLongWordValue(TTiffTagID id, std::int32_t index,
                                             std::uint32_t defaultValue) const {
    std::uint32_t value = 0;
    return TryGetLongWordValue(id, index, value) ? value : defaultValue;
}

// The 32 bits are reinterpreted as signed, so 0xFFFFFFFF gives -1. An SSHORT of -1 has already
// been zero-extended to 65535 and stays 65535.
TLongIntTagValue TExifSection::GetLongIntValue(TTiffTagID id, std::int32_t index) const {
    std::uint32_t value = 0;
    return TryGetLongWordValue(id, index, value)
               ? TLongIntTagValue(static_cast<std::int32_t>(value))
               : TLongIntTagValue();
}

std::int32_t TExifSection::GetLongIntValue(TTiffTagID id, std::int32_t index,
                                           std::int32_t defaultValue) const {
    std::uint32_t value = 0;
    return TryGetLongWordValue(id, index, value) ? static_cast<std::int32_t>(value) : defaultValue;
}

// Callers cannot tell a missing tag from a stored invalid fraction, because both give the
// missing-or-invalid value.
TTiffLongWordFraction TExifSection::GetFractionValue(TTiffTagID id, std::int32_t index) const {
    return GetFractionValue(id, index, TTiffLongWordFraction::CreateMissingOrInvalid());
}

// ReadFraction accepts RATIONAL and SRATIONAL data and returns the default for any other type or
// index.
TTiffLongWordFraction TExifSection::GetFractionValue(TTiffTagID id, std::int32_t index,
                                                     TTiffLongWordFraction defaultValue) const {
    const TExifTag* const tag = Find(id);
    return tag == nullptr ? defaultValue : tag->ReadFraction(index, defaultValue);
}

// Ensures the tag exists and has at least index + 1 elements of `type`, then writes the value's
// bytes in host order. A missing tag goes through Add, so non-extendable sections refuse it.
template <typename T>
TExifTag& TExifSection::SetElement(TTiffTagID id, std::int32_t index, TTiffDataType type, T value) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (index < 0) {
        throw EAssertionFailed();
    }
    // Rejected because index + 1 below would overflow.
    if (index == INT32_MAX) {
        throw ERangeError();
    }
    TExifTag* tag = Find(id);
    if (tag != nullptr) {
        // The count never shrinks here. If the element width changes, UpdateData carries existing
        // integer values over.
        tag->UpdateData(type, std::max(tag->GetElementCount(), index + 1));
    } else {
        tag = &Add(id, type, index + 1);
    }
    std::uint8_t* const element = tag->MutableData() + static_cast<std::size_t>(index) * sizeof(T);
    // Only differing bytes are written. This way, setting the current value does not mark the
    // section modified. CheckChange runs first, so a MakerNote write still resets the owner's
    // maker-note type.
    if (std::memcmp(element, &value, sizeof(T)) != 0) {
        tag->CheckChange(id, tag->GetDataSize());
        std::memcpy(element, &value, sizeof(T));
        tag->Changed();
    }
    return *tag;
}

TExifTag& TExifSection::SetByteValue(TTiffTagID id, std::int32_t index, std::uint8_t value) {
    return SetElement(id, index, TTiffDataType::tdByte, value);
}

TExifTag& TExifSection::SetWordValue(TTiffTagID id, std::int32_t index, std::uint16_t value) {
    return SetElement(id, index, TTiffDataType::tdShort, value);
}

TExifTag& TExifSection::SetLongWordValue(TTiffTagID id, std::int32_t index, std::uint32_t value) {
    return SetElement(id, index, TTiffDataType::tdLong, value);
}

template <typename TFraction>
void TExifSection::SetFractionElement(TTiffTagID id, std::int32_t index, TTiffDataType type,
                                      TFraction value) {
    // A missing or invalid fraction removes data only when it targets the last element. Example:
    // with 3 elements, index 2 cuts the count to 2; a single element is deleted with its tag. An
    // index past the end is ignored. For index 0 of 3, control falls through and the invalid
    // fraction is stored as it is.
    if (value.MissingOrInvalid()) {
        if (index < 0) {
            throw EAssertionFailed();
        }
        TExifTag* const tag = Find(id);
        if (tag == nullptr || index >= tag->GetElementCount()) {
            return;
        }
        if (index == tag->GetElementCount() - 1) {
            if (tag->GetElementCount() == 1) {
                tag->Delete();
            } else {
                tag->SetElementCount(index);
            }
            return;
        }
    }
    // Numerator then denominator, as the data holds them.
    SetElement(id, index, type, value);
}

void TExifSection::SetFractionValue(TTiffTagID id, std::int32_t index,
                                    TTiffLongWordFraction value) {
    SetFractionElement(id, index, TTiffDataType::tdRational, value);
}

void TExifSection::SetSignedFractionValue(TTiffTagID id, std::int32_t index,
                                          TTiffLongIntFraction value) {
    SetFractionElement(id, index, TTiffDataType::tdSRational, value);
}

bool TExifSection::TryGetStringValue(TTiffTagID id, std::string& value) const {
    // Only ASCII tags with at least one element qualify.
    const TExifTag* const tag = Find(id);
    if (tag == nullptr || tag->GetDataType() != TTiffDataType::tdAscii ||
        tag->GetElementCount() < 1) {
        return false;
    }
    std::string_view bytes(reinterpret_cast<const char*>(tag->GetBytes().data()),
                           tag->GetBytes().size());
    // One final NUL, blank or control byte goes; earlier NULs are text.
    if (static_cast<unsigned char>(bytes.back()) <= ' ') {
        bytes.remove_suffix(1);
    }
    value = AnsiToUTF8(bytes);
    return true;
}

std::string TExifSection::GetStringValue(TTiffTagID id, const std::string& defaultValue) const {
    std::string value;
    return TryGetStringValue(id, value) ? value : defaultValue;
}

// An empty value removes the tag. Otherwise the NUL terminator is appended and counted, so "Abc"
// becomes 4 ASCII elements.
void TExifSection::SetStringValue(TTiffTagID id, const std::string& value) {
    if (value.empty()) {
        Remove(id);
        return;
    }
    // ASCII is enforced only when the section has an owner that asks for it.
    if (FOwner != nullptr && FOwner->GetEnforceASCII() && !IsASCII(value)) {
        throw ENotOnlyASCIIError();
    }
    std::string bytes = UTF8ToAnsi(value);
    bytes += '\0';
    AddOrUpdate(id, TTiffDataType::tdAscii, static_cast<std::int32_t>(bytes.size()), bytes.data());
}

bool TExifSection::TryGetWindowsStringValue(TTiffTagID id, std::string& value) const {
    const TExifTag* const tag = Find(id);
    // Only BYTE tags with more than one byte qualify.
    if (tag == nullptr || tag->GetDataType() != TTiffDataType::tdByte ||
        tag->GetElementCount() <= 1) {
        return false;
    }
    // The terminating NUL units go; a last unit that is not NUL is text (some
    // writers leave the terminator out), and an odd last byte is ignored.
    const std::span<const std::uint8_t> bytes = tag->GetBytes();
    // Example: bytes 41 00 42 00 00 00 give 3 units; the trailing NUL unit is dropped, leaving 2
    // units for "AB". With 7 bytes there are still 3 units, and the seventh byte is ignored.
    std::size_t units = bytes.size() / 2;
    while (units > 0 && bytes[2 * units - 2] == 0 && bytes[2 * units - 1] == 0) {
        --units;
    }
    value = Detail::UTF16LEBytesToText(bytes, units);
    return true;
}

std::string TExifSection::GetWindowsStringValue(TTiffTagID id,
                                                const std::string& defaultValue) const {
    std::string value;
    return TryGetWindowsStringValue(id, value) ? value : defaultValue;
}

// An empty value removes the tag; otherwise the UTF-16LE bytes are stored as BYTE elements.
void TExifSection::SetWindowsStringValue(TTiffTagID id, const std::string& value) {
    if (value.empty()) {
        Remove(id);
        return;
    }
    const std::vector<std::uint8_t> bytes = Detail::TextToUTF16LEBytes(value);
    AddOrUpdate(id, TTiffDataType::tdByte, static_cast<std::int32_t>(bytes.size()), bytes.data());
}

} // namespace Kestrix::Exif
