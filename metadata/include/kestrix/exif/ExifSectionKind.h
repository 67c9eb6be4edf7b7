// The kinds of EXIF sections.
#pragma once

#include <cstdint>

namespace Kestrix::Exif {

enum class TExifSectionKindEx : std::uint8_t {
    esUserDefined, // a section outside a container's six
    esGeneral,     // IFD0, the main image
    esDetails,     // the Exif sub-directory (pointer tag 0x8769)
    esInterop,     // the interoperability sub-directory (pointer tag 0xA005, in esDetails)
    esGPS,         // the GPS sub-directory (pointer tag 0x8825)
    esThumbnail,   // IFD1, the thumbnail
    esMakerNote,   // the maker note's own directory
};

// The six sections a container owns; the same ordinals as TExifSectionKindEx.
enum class TExifSectionKind : std::uint8_t {
    esGeneral = 1,
    esDetails,
    esInterop,
    esGPS,
    esThumbnail,
    esMakerNote,
};

constexpr TExifSectionKindEx ToKindEx(TExifSectionKind kind) {
    return static_cast<TExifSectionKindEx>(kind);
}
constexpr bool operator==(TExifSectionKindEx a, TExifSectionKind b) {
    return a == ToKindEx(b);
}

} // namespace Kestrix::Exif
