// The dump command: a listing of an image's structure for people, one item a
// line, nested blocks indented under what carries them. Damage is reported in
// the listing where it is found and the listing goes on where it can.
#pragma once

#include "kestrix/adobe/AdobeResBlockEnumerator.h"
#include "kestrix/base/LoadErrors.h"
#include "kestrix/base/MetadataBlock.h"
#include "kestrix/platform/Streams.h"
#include "kestrix/tiff/TiffTypes.h"

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

namespace Pictavo::Cli {

// Nested listings start with this many more spaces.
inline constexpr int DumpIndentStep = 2;

// Raises EUnsupportedGraphicFormat for anything but JPEG, PSD and TIFF.
void DumpGraphic(Kestrix::Exif::TStream& stream, std::ostream& out);

void DumpJPEG(Kestrix::Exif::TStream& stream, std::ostream& out);
void DumpPSD(Kestrix::Exif::TStream& stream, std::ostream& out);
// The TIFF structure whose header is at the stream's position, then its
// camera maker note; offsets are listed as the structure counts them, from its
// header. `where` tells the reader where that header is ("at file offset 30");
// `imageFile` is set when the structure is a TIFF image file of its own.
void DumpTiff(Kestrix::Exif::TStream& stream, std::ostream& out, int indent,
              const std::string& where, bool imageFile = false);
// The maker note of the EXIF block whose TIFF header is at the stream's
// position: the layout taken for it, its byte order and where its offsets
// count from, and its directory. Nothing when the block has no maker note.
void DumpMakerNote(Kestrix::Exif::TStream& stream, std::ostream& out, int indent, bool imageFile);
// Resource blocks of a PSD file or an Adobe APP13 segment.
void DumpAdobeBlocks(Kestrix::Exif::IAdobeResBlockEnumerator& blocks, std::ostream& out,
                     int indent);
// A run of IIM datasets.
void DumpIPTC(std::span<const std::uint8_t> bytes, std::ostream& out, int indent);
// An XMP packet (with or without the JPEG prefix): schemas, then properties
// with kind and value, sub-properties nested.
void DumpXMP(std::span<const std::uint8_t> bytes, std::ostream& out, int indent);

// Short renderings of values for one line of the listing.
std::string Indent(int indent);
// Quoted, control characters escaped as \n, \xHH..., cut after `maxChars`
// characters with "..." after the closing quote.
std::string ShortText(std::string_view utf8, std::size_t maxChars = 48);
// Hex pairs separated by spaces, cut after `maxBytes` bytes with "...".
std::string ShortHex(std::span<const std::uint8_t> bytes, std::size_t maxBytes = 16);
// True when every byte is printable ASCII (space included).
bool IsPrintableASCII(std::span<const std::uint8_t> bytes);
// "none", or the load errors by name.
std::string LoadErrorsText(Kestrix::Exif::TMetadataLoadErrors errors);
// A tag's value for one line: its data in host byte order, short.
std::string TiffValueText(Kestrix::Exif::TTiffTagID id, Kestrix::Exif::TTiffDataType type,
                          std::span<const std::uint8_t> data);
// The bytes of a block's data.
std::span<const std::uint8_t> BlockBytes(Kestrix::Exif::IMetadataBlock& block);

} // namespace Pictavo::Cli
