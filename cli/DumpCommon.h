// What the text and JSON listings of the dump command share: the names they
// give things and the few fields they decode themselves.
#pragma once

#include "kestrix/adobe/PSDFile.h"
#include "kestrix/base/LoadErrors.h"
#include "kestrix/tiff/TiffTypes.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Pictavo::Cli {

// SOF0..SOF15 but DHT, JPG and DAC: the segments that hold a frame header.
bool IsJPEGFrameMarker(std::uint8_t marker);
// A frame header (SOFn data); nothing when it is cut short.
struct TJPEGFrame {
    unsigned Precision;
    unsigned Height;
    unsigned Width;
    unsigned Components;
};
std::optional<TJPEGFrame> ReadJPEGFrame(std::span<const std::uint8_t> data);
// The NUL-terminated name most APPn segments begin with (JFIF, ICC_PROFILE,
// ...); empty when the data begins with none.
std::string APPIdentifier(std::span<const std::uint8_t> data);

// "BYTE", "ASCII", ...; "type N" for codes outside 1..13.
std::string TiffTypeName(Kestrix::Exif::TTiffDataType type);
// "Exif", "GPS", "Interoperability", else the pointer tag as "0xHHHH".
std::string SubDirectoryName(Kestrix::Exif::TTiffTagID pointerID);
// "bad offset", "bad tag count", "bad tag header", as recorded.
std::vector<std::string> LoadErrorNames(Kestrix::Exif::TMetadataLoadErrors errors);
// Sub-directories are followed this deep and this often per TIFF structure,
// each offset once, so that pointer tags cannot make a listing endless.
inline constexpr int MaxSubDirectoryDepth = 8;
inline constexpr int MaxSubDirectories = 64;

// "monochrome", ..., "Lab"; "colour mode N" outside the names.
std::string ColorModeName(Kestrix::Exif::TAdobeColorMode mode);

} // namespace Pictavo::Cli
