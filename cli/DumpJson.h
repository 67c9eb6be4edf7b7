// The dump command's listing as one JSON document: the same items the text
// listing shows, with full values, under keys that stay stable (documented in
// DumpJsonHelp). Every block is an object, so a later listing can add members
// (maker notes, say) without changing the others. A listing cut short by damage
// ends its array where it stopped and names the reason in an "error" member.
#pragma once

#include "JsonWriter.h"
#include "kestrix/adobe/AdobeResBlockEnumerator.h"
#include "kestrix/platform/Streams.h"
#include "kestrix/tiff/TiffTypes.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>

namespace Pictavo::Cli {

// The key reference printed by 'pictavo-cli dump --help'.
extern const std::string_view DumpJsonHelp;

// Arrays of numbers and hex texts stop after this many elements or bytes, and
// the value then carries "truncated": true.
inline constexpr std::size_t MaxJsonElements = 4096;

// Raises EUnsupportedGraphicFormat, writing nothing, for anything but JPEG, PSD
// and TIFF; otherwise writes one whole document.
// With a `fileName`, the document's first key is "file", holding it.
void DumpGraphicJson(Kestrix::Exif::TStream& stream, std::ostream& out,
                     std::string_view fileName = {});

// Members of the open object.
void DumpJPEGJson(Kestrix::Exif::TStream& stream, TJsonWriter& json);
void DumpPSDJson(Kestrix::Exif::TStream& stream, TJsonWriter& json);

// One value each: an object.
// The TIFF structure whose header is at the stream's position; its offsets
// count from that header, which lies at `fileOffset` in the file when known.
// `imageFile` is set when the structure is a TIFF image file of its own.
void DumpTiffJson(Kestrix::Exif::TStream& stream, TJsonWriter& json,
                  std::optional<std::int64_t> fileOffset, bool imageFile = false);
// The member "maker_note" of the open tiff object, when the structure at the
// stream's position has a maker note.
void DumpMakerNoteJson(Kestrix::Exif::TStream& stream, TJsonWriter& json, bool imageFile);
// A TIFF value (host byte order) as the members "value" or "hex".
void TiffValueJson(TJsonWriter& json, Kestrix::Exif::TTiffDataType type,
                   std::span<const std::uint8_t> data);
// Resource blocks of a PSD file or an Adobe APP13 segment: an object whose
// "blocks" lists them.
void DumpAdobeBlocksJson(Kestrix::Exif::IAdobeResBlockEnumerator& blocks, TJsonWriter& json);
void DumpIPTCJson(std::span<const std::uint8_t> bytes, TJsonWriter& json);
// With or without the JPEG prefix.
void DumpXMPJson(std::span<const std::uint8_t> bytes, TJsonWriter& json);

// Writes the array `key` with the elements `list` writes; an exception ends the
// array where it stopped and becomes the member "error".
template <typename TList> void ListGuarded(TJsonWriter& json, std::string_view key, TList list) {
    json.Key(key).BeginArray();
    const std::size_t depth = json.GetDepth();
    try {
        list();
        json.EndArray();
    } catch (const std::exception& error) {
        json.CloseTo(depth);
        json.EndArray();
        json.Member("error", error.what());
    }
}

// Lowercase hex pairs, no separators, at most MaxJsonElements bytes; adds
// "truncated": true after the member when cut.
void HexMember(TJsonWriter& json, std::string_view key, std::span<const std::uint8_t> bytes);

} // namespace Pictavo::Cli
