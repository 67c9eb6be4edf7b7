// The maker note in the dump: read as the EXIF container reads it, so the
// listing shows the layout, byte order and entries the library works with.
#include "Dump.h"
#include "DumpCommon.h"
#include "kestrix/exif/ExifData.h"
#include "kestrix/platform/Text.h"
#include "kestrix/tiff/TiffTagIDs.h"

namespace Pictavo::Cli {

using namespace Kestrix::Exif;

namespace {

// "TNikonType3MakerNote" -> "NikonType3".
std::string LayoutName(TExifMakerNoteClass type) {
    std::string_view name = type->GetClassName();
    if (name.starts_with('T')) {
        name.remove_prefix(1);
    }
    if (name.ends_with("MakerNote")) {
        name.remove_suffix(9);
    }
    return std::string(name);
}

std::string OffsetsText(TExifDataOffsetsType type) {
    switch (type) {
    case TExifDataOffsetsType::doFromExifStart:
        return "offsets count from the TIFF header";
    case TExifDataOffsetsType::doFromMakerNoteStart:
        return "offsets count from the maker note's first byte";
    case TExifDataOffsetsType::doFromIFDStart:
        return "offsets count from the TIFF header inside it";
    case TExifDataOffsetsType::doCustomFormat:
        break;
    }
    return "not a directory";
}

} // namespace

void DumpMakerNote(TStream& stream, std::ostream& out, int indent, bool imageFile) {
    TExifData exif;
    try {
        exif.LoadTiffBlock(stream, imageFile);
    } catch (const std::exception&) {
        return; // the structure's listing above tells what is wrong
    }
    const TExifTag* const tag =
        exif.GetSection(TExifSectionKind::esDetails).Find(TagIDs::ttMakerNote);
    if (tag == nullptr) {
        return;
    }
    out << Indent(indent)
        << Format("Maker note (tag 0x927C, %d bytes at offset %lld): ", tag->GetDataSize(),
                  static_cast<long long>(tag->GetOriginalDataOffset64()));
    const TExifMakerNote& makerNote = exif.GetMakerNote();
    const TExifSection& tags = exif.GetSection(TExifSectionKind::esMakerNote);
    if (makerNote.GetClass() == MakerNoteClassOf<TUnrecognizedMakerNote>()) {
        out << "no known layout, kept as it is\n";
        return;
    }
    out << LayoutName(makerNote.GetClass()) << " layout, "
        << (makerNote.GetEndianness() == TEndianness::BigEndian ? "big-endian (MM)"
                                                                : "little-endian (II)")
        << ", " << OffsetsText(makerNote.GetDataOffsetsType()) << '\n';
    out << Indent(indent + DumpIndentStep) << tags.GetCount()
        << " entries, load errors: " << LoadErrorsText(tags.GetLoadErrors()) << '\n';
    if (tags.GetCount() == 0) {
        return;
    }
    out << Indent(indent + DumpIndentStep) << "tag     type          count  value\n";
    for (const TExifTag& entry : tags) {
        out << Indent(indent + DumpIndentStep)
            << Format("0x%04X  %-9s  %9d  ", static_cast<unsigned>(entry.GetID()),
                      TiffTypeName(entry.GetDataType()), entry.GetElementCount());
        if (!entry.GetWellFormed()) {
            out << "(malformed entry)\n";
            continue;
        }
        out << TiffValueText(entry.GetID(), entry.GetDataType(), entry.GetBytes()) << '\n';
    }
}

} // namespace Pictavo::Cli
