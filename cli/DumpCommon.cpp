/*
 * Small helpers for the dump listing: recognising JPEG frame markers and decoding their headers,
 * reading an APP segment's identifier, and naming TIFF data types, sub-directory pointers, load
 * errors and PSD colour modes. Each namer falls back to numeric text for codes it does not know,
 * so a listing line is always produced.
 */
#include "DumpCommon.h"

#include "Dump.h"
#include "kestrix/jpeg/JPEGMarkers.h"
#include "kestrix/platform/Text.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <algorithm>

namespace Pictavo::Cli {

using namespace Kestrix::Exif;

// Frame headers use the markers 0xC0 to 0xCF, except three codes in that range that mark other
// segments.
bool IsJPEGFrameMarker(std::uint8_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// Multi-byte fields are big-endian. Example: bytes 08 01 E0 02 80 03 give 8, 480 (0x01E0), 640
// (0x0280) and 3, in that order. Fewer than 6 bytes gives nothing.
std::optional<TJPEGFrame> ReadJPEGFrame(std::span<const std::uint8_t> data) {
    if (data.size() < 6) {
        return std::nullopt;
    }
    const auto word = [&](std::size_t at) {
        return static_cast<unsigned>(data[at] << 8 | data[at + 1]);
    };
    return TJPEGFrame{data[0], word(1), word(3), data[5]};
}

std::string APPIdentifier(std::span<const std::uint8_t> data) {
    // The identifier is the leading zero-terminated text. An empty string is returned when there
    // is no zero byte, the name is empty or longer than 32 bytes, or it holds a byte that is not
    // printable ASCII.
    const auto end = std::ranges::find(data, 0);
    const std::span<const std::uint8_t> name(data.begin(), end);
    if (end == data.end() || name.empty() || name.size() > 32 || !IsPrintableASCII(name)) {
        return "";
    }
    return {name.begin(), name.end()};
}

std::string TiffTypeName(TTiffDataType type) {
    static constexpr const char* names[] = {"",          "BYTE",  "ASCII",     "SHORT",  "LONG",
                                            "RATIONAL",  "SBYTE", "UNDEFINED", "SSHORT", "SLONG",
                                            "SRATIONAL", "FLOAT", "DOUBLE",    "IFD"};
    // The type code indexes the table directly; codes that fail the validity check print as "type
    // N".
    return IsValidTiffDataType(type) ? names[static_cast<std::uint16_t>(type)]
                                     : Format("type %u", static_cast<unsigned>(type));
}

std::string SubDirectoryName(TTiffTagID pointerID) {
    switch (pointerID) {
    case TagIDs::ttExifOffset:
        return "Exif";
    case TagIDs::ttGPSOffset:
        return "GPS";
    case TagIDs::ttInteropOffset:
        return "Interoperability";
    default:
        // A pointer tag with no name prints as four hex digits, for example 0x014A.
        return Format("0x%04X", static_cast<unsigned>(pointerID));
    }
}

std::vector<std::string> LoadErrorNames(TMetadataLoadErrors errors) {
    std::vector<std::string> names;
    const auto add = [&](TMetadataLoadError error, const char* name) {
        if (errors.Contains(error)) {
            names.emplace_back(name);
        }
    };
    // The names come out in this fixed order, whatever order the errors were found in.
    add(TMetadataLoadError::leBadOffset, "bad offset");
    add(TMetadataLoadError::leBadTagCount, "bad tag count");
    add(TMetadataLoadError::leBadTagHeader, "bad tag header");
    return names;
}

std::string ColorModeName(TAdobeColorMode mode) {
    static constexpr const char* names[] = {"monochrome", "grayscale",    "indexed",  "RGB",
                                            "CMYK",       "multichannel", "halftone", "Lab"};
    const auto code = static_cast<std::uint16_t>(mode);
    // Codes 0 to 7 are named from the table; for example, 3 gives "RGB" and 8 gives "colour mode
    // 8".
    return code < std::size(names) ? names[code] : Format("colour mode %u", code);
}

} // namespace Pictavo::Cli
