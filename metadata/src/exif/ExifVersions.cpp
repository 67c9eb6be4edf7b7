// Version tags: digits read from characters or numbers, written in the tag's
// own form.
#include "kestrix/exif/ExifVersions.h"

#include "ExifValueObjectSupport.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Text.h"

#include <algorithm>
#include <vector>

namespace Kestrix::Exif {

namespace {

// Every version tag has four elements: "0230", or 2, 3, 0, 0 for GPS.
constexpr std::size_t VersionTagSize = 4;

bool IsDigitChar(std::uint8_t byte) {
    return byte >= '0' && byte <= '9';
}

// Each element is stored as one byte, either a digit character or a number, so only 0 to 9 are
// accepted. In the setters the check runs before WriteElements, so a refused value leaves the tag
// untouched.
TExifVersionElement CheckedElement(TExifVersionElement value) {
    if (value > 9) {
        throw ERangeError();
    }
    return value;
}

} // namespace

// Reads three bytes starting at MajorIndex. For the GPS version (MajorIndex 0, bytes 2, 2, 0, 0)
// this gives Major 2, Minor 2, Release 0. A position past the end of the data keeps the element's
// default.
TCustomExifVersion::TElements TCustomExifVersion::ReadElements() const {
    // Any tag of single bytes: besides BYTE and UNDEFINED, writers have stored
    // "0220" as ASCII text.
    const TExifTag* const tag = FOwner.GetSection(FInfo.SectionKind).Find(FInfo.TagID);
    if (tag == nullptr || TiffElementSize(tag->GetDataType()) != 1) {
        return {};
    }
    const auto bytes = tag->GetBytes();
    TElements result;
    const auto read = [&](std::int32_t offset, TExifVersionElement& element) {
        const auto index = static_cast<std::size_t>(FInfo.MajorIndex + offset);
        if (index >= bytes.size()) {
            return;
        }
        const std::uint8_t byte = bytes[index];
        // Writers disagree on characters and numbers, so both are read; any
        // other byte is no version at all rather than a number above 9.
        if (byte <= 9) {
            element = byte;
        } else if (IsDigitChar(byte)) {
            element = static_cast<TExifVersionElement>(byte - '0');
        } else {
            result.Valid = false;
        }
    };
    read(0, result.Major);
    read(1, result.Minor);
    read(2, result.Release);
    // One bad byte voids all three elements, so Major is 0 and MissingOrInvalid holds.
    if (!result.Valid) {
        return {false, 0, 0, 0};
    }
    return result;
}

// Starts from the tag's current bytes, at most four, so bytes outside the three elements are kept.
// It then pads to four with the zero of the stored form.
void TCustomExifVersion::WriteElements(const TElements& elements) {
    TExifSection& section = FOwner.GetSection(FInfo.SectionKind);
    // Each element is written as zero + value, so 3 becomes '3' in character form and 3 in number
    // form.
    const std::uint8_t zero = FInfo.StoreAsChar ? '0' : 0;
    std::vector<std::uint8_t> bytes;
    if (const TExifTag* const tag = section.Find(FInfo.TagID);
        tag != nullptr && TiffElementSize(tag->GetDataType()) == 1) {
        const auto current = tag->GetBytes();
        bytes.assign(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                            current.size(), VersionTagSize)));
    }
    bytes.resize(VersionTagSize, zero);
    // In character form, bytes before MajorIndex must be digits. A numeric 0 taken over from a
    // number-form tag becomes '0'.
    if (FInfo.StoreAsChar) {
        for (std::int32_t i = 0; i < FInfo.MajorIndex; ++i) {
            if (!IsDigitChar(bytes[static_cast<std::size_t>(i)])) {
                bytes[static_cast<std::size_t>(i)] = '0';
            }
        }
    }
    const auto put = [&](std::int32_t offset, TExifVersionElement value) {
        bytes[static_cast<std::size_t>(FInfo.MajorIndex + offset)] =
            static_cast<std::uint8_t>(zero + value);
    };
    put(0, elements.Major);
    put(1, elements.Minor);
    put(2, elements.Release);
    Detail::StoreTag(section, FInfo.TagID, FInfo.DataType,
                     static_cast<std::int32_t>(VersionTagSize), bytes);
}

// A null source, or one with Major 0, removes the tag. Self-assignment reads and then writes,
// which converts the tag to this object's form.
void TCustomExifVersion::Assign(const TCustomExifVersion* source) {
    if (source == nullptr || source->MissingOrInvalid()) {
        FOwner.GetSection(FInfo.SectionKind).Remove(FInfo.TagID);
        return;
    }
    WriteElements(source->ReadElements());
}

TExifVersionElement TCustomExifVersion::GetMajor() const {
    return ReadElements().Major;
}

TExifVersionElement TCustomExifVersion::GetMinor() const {
    return ReadElements().Minor;
}

TExifVersionElement TCustomExifVersion::GetRelease() const {
    return ReadElements().Release;
}

void TCustomExifVersion::SetMajor(TExifVersionElement value) {
    TElements elements = ReadElements();
    elements.Major = CheckedElement(value);
    WriteElements(elements);
}

void TCustomExifVersion::SetMinor(TExifVersionElement value) {
    TElements elements = ReadElements();
    elements.Minor = CheckedElement(value);
    WriteElements(elements);
}

void TCustomExifVersion::SetRelease(TExifVersionElement value) {
    TElements elements = ReadElements();
    elements.Release = CheckedElement(value);
    WriteElements(elements);
}

// An empty string when Major is 0; otherwise major, separator, minor and release. For example, 2,
// 3, 0 gives "2", the separator, then "30".
std::string TCustomExifVersion::GetAsString() const {
    const TElements elements = ReadElements();
    if (elements.Major == 0) {
        return {};
    }
    return Format("%d%c%d%d", elements.Major, DecimalSeparator, elements.Minor, elements.Release);
}

// An empty string removes the tag. Position 1 is skipped as the separator whatever it holds.
// Positions 0, 2 and 3 must be digits, and missing positions count as 0, so "2.3" gives 2, 3, 0.
// Characters after position 3 are ignored.
void TCustomExifVersion::SetAsString(const std::string& value) {
    if (value.empty()) {
        Assign(nullptr);
        return;
    }
    const auto digitAt = [&](std::size_t position) -> TExifVersionElement {
        if (position >= value.size()) {
            return 0;
        }
        const auto c = static_cast<std::uint8_t>(value[position]);
        if (!IsDigitChar(c)) {
            throw ERangeError();
        }
        return static_cast<TExifVersionElement>(c - '0');
    };
    // All characters are checked before the tag is touched.
    WriteElements({true, digitAt(0), digitAt(2), digitAt(3)});
}

// A missing tag, a bad byte and a major of 0 are all treated alike.
bool TCustomExifVersion::MissingOrInvalid() const {
    return GetMajor() == 0;
}

TExifVersion::TExifVersion(TCustomExifData& owner)
    : TCustomExifVersion(owner, {TExifSectionKind::esDetails, TagIDs::ttExifVersion}) {}

TFlashPixVersion::TFlashPixVersion(TCustomExifData& owner)
    : TCustomExifVersion(owner, {TExifSectionKind::esDetails, TagIDs::ttFlashPixVersion}) {}

// The GPS version is stored as BYTE numbers from index 0. The other versions use the info's
// remaining defaults.
TGPSVersion::TGPSVersion(TCustomExifData& owner)
    : TCustomExifVersion(owner, {TExifSectionKind::esGPS, TagIDs::ttGPSVersionID, 0, false,
                                 TTiffDataType::tdByte}) {}

TInteropVersion::TInteropVersion(TCustomExifData& owner)
    : TCustomExifVersion(owner, {TExifSectionKind::esInterop, TagIDs::ttInteropVersion}) {}

} // namespace Kestrix::Exif
