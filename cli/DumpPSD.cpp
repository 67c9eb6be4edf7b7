/*
 * Lists a Photoshop file's header and image resources, then where the layer and mask section lies.
 * DumpPSD gets the header and a resource parser from ParsePSDResources, prints the header, and
 * hands the parser's enumerator to DumpAdobeBlocks. DumpAdobeBlocks prints one row per block and
 * descends, one indent step deeper, into the IPTC, TIFF or XMP dumper for those three resource
 * IDs. An exception while enumerating ends only the resource list, and the layer-section line is
 * still printed after it.
 */
#include "Dump.h"
#include "DumpCommon.h"
#include "kestrix/adobe/PSDFile.h"
#include "kestrix/platform/Text.h"

namespace Pictavo::Cli {

using namespace Kestrix::Exif;

namespace {

// Label for the three resource IDs whose contents are listed below the row; empty for every other
// ID, so the row gets no contents text.
std::string ResourceContents(IAdobeResBlock& block) {
    switch (block.GetTypeID()) {
    case AdobeResIPTC:
        return "IPTC";
    case AdobeResExif:
        return "Exif";
    case AdobeResXMP:
        return "XMP packet";
    default:
        return "";
    }
}

} // namespace

void DumpAdobeBlocks(IAdobeResBlockEnumerator& blocks, std::ostream& out, int indent) {
    out << Indent(indent) << "ID              name              data bytes  contents\n";
    for (const std::shared_ptr<IAdobeResBlock>& block : blocks) {
        // The same span serves both the size column and the nested dumpers.
        const std::span<const std::uint8_t> data = BlockBytes(*block);
        // The ID is shown in hex and decimal. The name is converted from ANSI to UTF-8, then
        // quoted and clipped to 14 characters by ShortText.
        out << Indent(indent)
            << Format("0x%04X (%5u)  %-16s  %10zu", static_cast<unsigned>(block->GetTypeID()),
                      static_cast<unsigned>(block->GetTypeID()),
                      ShortText(AnsiToUTF8(block->GetName()), 14), data.size());
        std::string contents = ResourceContents(*block);
        if (!block->GetLoadedCleanly()) {
            // The comma appears only after a label, e.g. "Exif, block cut short"; an unlabeled
            // block shows just "block cut short".
            contents += contents.empty() ? "block cut short" : ", block cut short";
        }
        // The two-space gap is printed only when there is contents text, so unlabeled clean rows
        // end at the size column.
        out << (contents.empty() ? "" : "  ") << contents << '\n';
        if (block->GetTypeID() == AdobeResIPTC) {
            DumpIPTC(data, out, indent + DumpIndentStep);
        } else if (block->GetTypeID() == AdobeResExif) {
            // The Exif resource's bytes are wrapped as a stream so DumpTiff can parse them like a
            // file.
            TUserMemoryStream tiff(data);
            DumpTiff(tiff, out, indent + DumpIndentStep, "in this resource");
        } else if (block->GetTypeID() == AdobeResXMP) {
            DumpXMP(data, out, indent + DumpIndentStep);
        }
    }
}

void DumpPSD(TStream& stream, std::ostream& out) {
    TPSDInfo info;
    const std::shared_ptr<IAdobeResBlockParser> parser = ParsePSDResources(stream, info);
    const TPSDHeaderInfo& header = info.Header;
    out << Format("PSD header: %d x %d, %u channels, %u-bit, ", header.Width, header.Height,
                  static_cast<unsigned>(header.Channels), static_cast<unsigned>(header.Depth))
        << ColorModeName(header.ColorMode)
        << Format(", colour mode data %zu bytes\n", header.PaletteData.size())
        << Format("Image resources (section at %lld, %lld bytes):\n",
                  static_cast<long long>(info.GetResourceSectionOffset()),
                  static_cast<long long>(info.ResourceSectionSize));
    // Only the resource list is guarded; the header has already been written, and the layer line
    // below is still printed after a failure.
    try {
        DumpAdobeBlocks(parser->GetEnumerator(), out, 2);
    } catch (const std::exception& error) {
        out << "  resource list stopped: " << error.what() << '\n';
    }
    out << Format("Layer and mask section at %lld, %lld bytes\n",
                  static_cast<long long>(info.GetLayersSectionOffset()),
                  static_cast<long long>(info.LayersSectionSize));
}

} // namespace Pictavo::Cli
