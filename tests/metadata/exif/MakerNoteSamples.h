// Maker notes of every layout, built byte by byte: the unit tests and the
// comparison with exiftool read the same samples.
#pragma once

#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifErrors.h"
#include "support/ExifBlock.h"

#include <optional>
#include <string>
#include <vector>

namespace Kestrix::Exif::Testing::MakerNoteSamples {

using Bytes = std::vector<std::uint8_t>;

// Copies every character of the view into bytes. With an explicit length, embedded NULs are kept,
// so Str({"AOC\0", 4}) gives 4 bytes. From a bare literal, the view stops at the first NUL, so
// Str("FUJIFILM") gives 8 bytes.
inline Bytes Str(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Joins the parts in the order given. For example, Cat({Str("FUJIFILM"), {12, 0, 0, 0}}) yields 12
// bytes.
inline Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes result;
    for (const auto& part : parts) {
        result.insert(result.end(), part.begin(), part.end());
    }
    return result;
}

// The entries every maker note below holds: inline and out-of-line values.
inline std::vector<TBlockEntry> SampleEntries() {
    return {Short(0x0001, {7}), Ascii(0x0002, "hello world"), Rational(0x0003, {{1, 3}}),
            Long(0x0004, {0x01020304})};
}

// Where the stored offsets of a maker note count from.
enum class TBase { ExifStart, MakerNoteStart, InnerHeaderAt10 };

// The bytes written before the maker note's directory, the byte order of that directory, and the
// point its stored offsets are measured from.
struct TMakerNoteShape {
    Bytes Header;
    TEndianness Endianness; // of the maker note's directory
    TBase Base;
};

// A maker note placed as the Exif directory's tag 0x927C; its offsets are
// worked out from where the block puts it.
inline TBlockEntry MakerNoteEntry(const TMakerNoteShape& shape, std::vector<TBlockEntry> entries) {
    // The length is measured with bias 0 because the block needs the size before it chooses a
    // position. The builder called later with the real offset must return a note of this same
    // length.
    const auto size = static_cast<std::uint32_t>(
        MakerNoteDirectory(shape.Header, entries, shape.Endianness, 0).size());
    // The lambda runs later, once the block has placed the entry, so it captures shape and entries
    // by value rather than referring to this call's parameters.
    return Deferred(0x927C, size, [shape, entries](std::uint32_t offset) {
        std::int64_t bias = 0;
        // The bias is added to each stored data offset. For ExifStart the offset is the note's
        // position in the block, so offsets count from the TIFF header. For MakerNoteStart the
        // bias stays 0. For InnerHeaderAt10 it is -10, so offsets count from byte 10 of the note:
        // data at byte 36 is stored as 26.
        switch (shape.Base) {
        case TBase::ExifStart:
            bias = offset;
            break;
        case TBase::MakerNoteStart:
            break;
        case TBase::InnerHeaderAt10:
            bias = -10;
            break;
        }
        return MakerNoteDirectory(shape.Header, entries, shape.Endianness, bias);
    });
}

// Main-image entries go into IFD0 first. Make (0x010F) and Model (0x0110) follow, but only when
// non-empty, so an empty string leaves the tag out entirely. The maker note is added to the Exif
// directory before the extra details.
inline Bytes BlockWith(TEndianness exifOrder, const std::string& make, const std::string& model,
                       TBlockEntry makerNote, std::vector<TBlockEntry> details = {},
                       std::vector<TBlockEntry> mainImage = {}) {
    TExifBlock block(exifOrder);
    for (auto& entry : mainImage) {
        block.Add(TExifBlock::Ifd0, std::move(entry));
    }
    if (!make.empty()) {
        block.Add(TExifBlock::Ifd0, Ascii(0x010F, make));
    }
    if (!model.empty()) {
        block.Add(TExifBlock::Ifd0, Ascii(0x0110, model));
    }
    block.Add(TExifBlock::Exif, std::move(makerNote));
    for (auto& entry : details) {
        block.Add(TExifBlock::Exif, std::move(entry));
    }
    return block.Build();
}

// The stream reads the vector in place, so the bytes only need to live until LoadFromStream
// returns.
inline void Load(TExifData& data, const Bytes& block) {
    TUserMemoryStream stream(block.data(), block.size());
    data.LoadFromStream(stream);
}

// Tests compare layouts by the class name each type reports, not by pointer.
inline std::string NameOf(TExifMakerNoteClass type) {
    return std::string(type->GetClassName());
}

// A 10-byte prefix followed by an 8-byte big-endian TIFF header whose first directory sits 8 bytes
// after it. The II variant holds the same header in little-endian order.
inline const Bytes NikonType3Header =
    Cat({Str({"Nikon\0\x02\x10\0\0", 10}), Str({"MM\0\x2A\0\0\0\x08", 8})});
inline const Bytes NikonType3HeaderII =
    Cat({Str({"Nikon\0\x02\x10\0\0", 10}), Str({"II\x2A\0\x08\0\0\0", 8})});

// One row of LayoutCases per layout. When ExpectedEndianness is empty, the test writes the
// directory in the block's own order and expects that order back, once for each of II and MM.
struct TLayoutCase {
    const char* Name;
    const char* Make;
    const char* Model;
    TMakerNoteShape Shape;
    const char* ExpectedClass;
    // Empty: the EXIF byte order.
    std::optional<TEndianness> ExpectedEndianness;
    TExifDataOffsetsType ExpectedOffsets;
    // How exiftool names the layout.
    const char* ExiftoolName;
};

// Short names that keep each LayoutCases row on a single line.
inline const TEndianness LE = TEndianness::SmallEndian;
inline const TEndianness BE = TEndianness::BigEndian;
inline const auto FromExif = TExifDataOffsetsType::doFromExifStart;

// clang-format off
inline const TLayoutCase LayoutCases[] = {
    // name, make, model, {header, directory byte order, offsets from}, class, byte order read
    // (empty: the block's), offsets type, exiftool's name
    {"Canon", "Canon", "", {{}, LE, TBase::ExifStart}, "TCanonMakerNote", LE, FromExif, "MakerNoteCanon"},
    {"Casio", "CASIO", "", {{}, LE, TBase::ExifStart}, "TCasioMakerNote", {}, FromExif, "MakerNoteCasio"},
    {"KonicaMinolta", "KONICA MINOLTA", "", {{}, LE, TBase::ExifStart}, "TKonicaMinoltaMakerNote", {}, FromExif, "MakerNoteMinolta"},
    {"NikonType2", "NIKON CORPORATION", "", {{}, LE, TBase::ExifStart}, "TNikonType2MakerNote", {}, FromExif, "MakerNoteNikon3"},
    {"Casio2", "CASIO COMPUTER CO.,LTD", "", {Str({"QVC\0\0\0", 6}), LE, TBase::ExifStart}, "TCasio2MakerNote", {}, FromExif, "MakerNoteCasio2"},
    {"Panasonic", "Panasonic", "", {Str({"Panasonic\0\0\0", 12}), LE, TBase::ExifStart}, "TPanasonicMakerNote", LE, FromExif, "MakerNotePanasonic"},
    {"Pentax", "PENTAX Corporation", "", {Str({"AOC\0MM", 6}), BE, TBase::ExifStart}, "TPentaxMakerNote", BE, FromExif, "MakerNotePentax"},
    {"PentaxWithoutMark", "PENTAX Corporation", "", {Str({"AOC\0", 4}), LE, TBase::ExifStart}, "TPentaxMakerNote", {}, FromExif, "MakerNotePentax"},
    {"NikonType1", "NIKON", "E950", {Str({"Nikon\0\x01\0", 8}), LE, TBase::ExifStart}, "TNikonType1MakerNote", LE, FromExif, "MakerNoteNikon2"},
    {"NikonType3", "NIKON CORPORATION", "", {NikonType3Header, BE, TBase::InnerHeaderAt10}, "TNikonType3MakerNote", BE, TExifDataOffsetsType::doFromIFDStart, "MakerNoteNikon"},
    {"NikonType3II", "NIKON CORPORATION", "", {NikonType3HeaderII, LE, TBase::InnerHeaderAt10}, "TNikonType3MakerNote", LE, TExifDataOffsetsType::doFromIFDStart, "MakerNoteNikon"},
    {"SonyA100", "SONY", "DSLR-A100", {Str({"SONY DSC \0\0\0", 12}), BE, TBase::ExifStart}, "TSonyMakerNote", BE, FromExif, "MakerNoteSony"},
    {"Sony", "SONY", "DSC-W55", {Str({"SONY DSC \0\0\0", 12}), LE, TBase::ExifStart}, "TSonyMakerNote", LE, FromExif, "MakerNoteSony"},
    {"Fujifilm", "FUJIFILM", "", {Cat({Str("FUJIFILM"), {12, 0, 0, 0}}), LE, TBase::MakerNoteStart}, "TFujifilmMakerNote", LE, TExifDataOffsetsType::doFromMakerNoteStart, "MakerNoteFujiFilm"},
    {"Olympus", "OLYMPUS OPTICAL CO.,LTD", "", {Str({"OLYMP\0\x01\0", 8}), LE, TBase::ExifStart}, "TOlympusMakerNote", {}, FromExif, "MakerNoteOlympus"},
    {"OlympusNew", "OLYMPUS IMAGING CORP.", "", {Str({"OLYMPUS\0MM\x03\0", 12}), BE, TBase::MakerNoteStart}, "TOlympusMakerNote", BE, TExifDataOffsetsType::doFromMakerNoteStart, "MakerNoteOlympus2"},
    {"Sanyo", "SANYO Electric Co.,Ltd.", "", {Str({"SANYO\0\x01\0", 8}), LE, TBase::ExifStart}, "TSanyoMakerNote", {}, FromExif, "MakerNoteSanyo"},
    {"Headerless", "Acme", "", {{}, LE, TBase::ExifStart}, "THeaderlessMakerNote", {}, FromExif, "MakerNoteUnknown"},
};
// clang-format on

} // namespace Kestrix::Exif::Testing::MakerNoteSamples
