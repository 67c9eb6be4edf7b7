/*
 * Defines the key reference of the JSON listing and builds the top of that listing.
 * DumpGraphicJson detects the format and builds the whole document in memory. It hands the inner
 * object to the JPEG, PSD or TIFF writer, then copies the document to the output in one go.
 * HexMember, which those writers share, turns bytes into a capped hex string. RunDumpJson opens a
 * file by name and passes it on, with or without its name as the "file" key.
 */
#include "Commands.h"
#include "DumpJson.h"
#include "kestrix/adobe/PSDFile.h"
#include "kestrix/base/LibraryErrors.h"
#include "kestrix/jpeg/JPEGScanner.h"
#include "kestrix/platform/Text.h"
#include "kestrix/tiff/TiffParser.h"

#include <sstream>

namespace Pictavo::Cli {

using namespace Kestrix::Exif;

// The member names written by the JSON writers should match this list, since it is what users of
// --json are given.
const std::string_view DumpJsonHelp = R"(
With --json the listing is one JSON object (UTF-8; text from Windows-1252
fields converted). Keys, by object; a key whose value is missing is left out:

  document  "format" ("JPEG", "PSD" or "TIFF"), "size" (bytes), then one of
            "jpeg", "psd" or "tiff"
  jpeg      "segments": [segment], "error" (why the list stopped, if it did)
  segment   "offset", "marker" (number), "name" ("APP1", "SOF0", ...),
            "data_size" (not for markers without data), and what it carries:
            "identifier" (APPn name such as "JFIF"), "frame" ("width",
            "height", "components", "precision"), "comment" (COM text),
            "image_data_follows" (SOS), "exif" (tiff), "xmp" (xmp),
            "resources" (resources: an Adobe APP13 segment)
  psd       "width", "height", "channels", "depth", "color_mode" (number),
            "color_mode_name", "color_mode_data_size", "resources"
            (resources, with "offset" and "size" of the section), "layers"
            ("offset", "size"), "error"
  resources "blocks": [block], "error"
  block     "id", "name", "data_size", "cut_short" (true when the block ends
            early), "iptc" (iptc), "exif" (tiff), "xmp" (xmp)
  tiff      "file_offset" (where its header is, when known), "byte_order"
            ("II" or "MM"), "directories": [directory], "error",
            "maker_note" (maker note)
  directory "name" ("IFD0", "IFD1", ..., "Exif", "GPS", "Interoperability"
            or the pointer tag as "0xHHHH"), "index" (main chain) or
            "pointer_tag" (sub-directory), "offset" (from the TIFF
            header), "entry_count", "load_errors"
            (["bad offset", "bad tag count", "bad tag header"]), "tags":
            [tag]; a sub-directory not listed has "skipped" ("listed
            above", "not followed" or "unusable") instead of the last three
  tag       "id", "type" ("SHORT", ..., or "type N"), "type_code", "count",
            then the value: "value" (ASCII: text; SBYTE, SHORT, SSHORT,
            LONG, SLONG, IFD: numbers; RATIONAL, SRATIONAL: [numerator,
            denominator] pairs; FLOAT, DOUBLE: numbers, null when not
            finite) or "hex" (BYTE, UNDEFINED), "truncated" (true after
            4096 elements or bytes); "iptc" (iptc) and "xmp" (xmp) for
            tags 33723 and 700; "sub_directory" (directory) for pointer
            tags; "error" when the entry is malformed or its data unreadable
  maker note "offset" and "size" (of tag 0x927C's data), "layout"
            ("Canon", "NikonType3", ...; left out when no layout fits and
            the bytes are kept as they are), "byte_order", "offsets_from"
            ("tiff_header", "maker_note", "inner_tiff_header"),
            "load_errors", "tags": [tag]
  iptc      "encoding" ("UTF-8" or "Windows-1252"), "datasets": [dataset],
            "trailing_bytes" and "trailing_hex" (bytes that are no dataset)
  dataset   "record", "dataset", "length", then "value" (text, or a number
            for numeric datasets) or "hex" (numeric datasets of odd size)
  xmp       "size" (packet bytes), "about", "schemas": [schema], or "error"
  schema    "namespace" (URI), "prefix", "properties": [property]
  property  "namespace", "prefix", "name", "kind" ("simple", "structure",
            "alt", "bag" or "seq"), then "value" (simple), "fields":
            [property] (structure) or "items": [item] (arrays)
  item      "lang" (alt items), "kind", then "value", "fields" or "items"
)";

void HexMember(TJsonWriter& json, std::string_view key, std::span<const std::uint8_t> bytes) {
    static constexpr char Digits[] = "0123456789abcdef";
    // With the cap, a 5000-byte span gives 4096 bytes, that is 8192 hex characters, followed by
    // "truncated".
    const std::size_t shown = std::min(bytes.size(), MaxJsonElements);
    std::string hex;
    // Each byte yields exactly two characters, so the string's final size is known in advance.
    hex.reserve(2 * shown);
    for (std::size_t i = 0; i < shown; ++i) {
        // The high nibble comes first: 0xA7 becomes "a7".
        hex += Digits[bytes[i] >> 4];
        hex += Digits[bytes[i] & 0x0F];
    }
    json.Member(key, hex);
    // "truncated" is a sibling member in the same object, written right after the hex member.
    if (shown < bytes.size()) {
        json.Member("truncated", true);
    }
}

void DumpGraphicJson(TStream& stream, std::ostream& out, std::string_view fileName) {
    // CheckTiffHeader needs somewhere to store the byte order; it is not read again here.
    TEndianness endianness;
    // The checks are tried in order JPEG, PSD, TIFF, and the first match decides the format.
    const char* format = IsJPEGStream(stream)                         ? "JPEG"
                         : IsPSDStream(stream)                        ? "PSD"
                         : CheckTiffHeader(stream, endianness, false) ? "TIFF"
                                                                      : nullptr;
    if (format == nullptr) {
        // The exception is thrown before anything reaches `out`.
        throw EUnsupportedGraphicFormat();
    }
    // Written out only when complete, so that a failure leaves no half document.
    std::ostringstream text;
    TJsonWriter json(text);
    json.BeginObject();
    // An empty name means the document gets no "file" key.
    if (!fileName.empty()) {
        json.Member("file", fileName);
    }
    json.Member("format", format).Member("size", stream.GetSize());
    // The comparisons below compare text, not the addresses of the literals.
    const std::string_view name(format);
    if (name == "JPEG") {
        json.Key("jpeg").BeginObject();
        DumpJPEGJson(stream, json);
        json.EndObject();
    } else if (name == "PSD") {
        json.Key("psd").BeginObject();
        DumpPSDJson(stream, json);
        json.EndObject();
    } else {
        json.Key("tiff");
        // A TIFF file has its header at offset 0. Marking it as an image file passes that fact on
        // to the maker-note listing.
        DumpTiffJson(stream, json, 0, true);
    }
    // Only a completed document reaches `out`; an exception thrown earlier leaves `out` untouched.
    json.EndObject().Finish();
    out << text.str();
}

void RunDumpJson(const std::string& fileName, std::ostream& out, bool withFileKey) {
    TFileStream stream(fileName, TFileMode::fmOpenRead);
    // The file stays open only for the duration of this call.
    DumpGraphicJson(stream, out, withFileKey ? std::string_view(fileName) : std::string_view());
}

} // namespace Pictavo::Cli
