/*
 * Writes the PSD part of the JSON listing and the resource-block lists that PSD files and Adobe
 * APP13 segments share. DumpPSDJson parses the header and the resource section, then writes the
 * header fields. Next it writes a "resources" object whose blocks come from the parser's
 * enumerator, and last the place of the layer section. Each block gets its id, name and size, and
 * IPTC, Exif and XMP blocks also get their contents nested.
 */
#include "Dump.h"
#include "DumpCommon.h"
#include "DumpJson.h"
#include "kestrix/adobe/PSDFile.h"
#include "kestrix/platform/Text.h"

namespace Pictavo::Cli {

using namespace Kestrix::Exif;

namespace {

// The member "blocks" of the open object.
void BlocksMember(IAdobeResBlockEnumerator& blocks, TJsonWriter& json) {
    // A failing block closes the array after the blocks already written and adds "error" beside
    // it.
    ListGuarded(json, "blocks", [&] {
        for (const std::shared_ptr<IAdobeResBlock>& block : blocks) {
            const std::span<const std::uint8_t> data = BlockBytes(*block);
            json.BeginObject()
                .Member("id", static_cast<unsigned>(block->GetTypeID()))
                .Member("name", AnsiToUTF8(block->GetName()))
                .Member("data_size", data.size());
            // The member appears only for blocks that were not loaded cleanly, so its absence
            // means the block is whole.
            if (!block->GetLoadedCleanly()) {
                json.Member("cut_short", true);
            }
            if (block->GetTypeID() == AdobeResIPTC) {
                json.Key("iptc");
                DumpIPTCJson(data, json);
            } else if (block->GetTypeID() == AdobeResExif) {
                TUserMemoryStream tiff(data);
                json.Key("exif");
                // An Exif resource is handed to DumpTiffJson at the start of its data, with no
                // Exif prefix skipped. No file offset is passed, so "file_offset" is left out.
                DumpTiffJson(tiff, json, std::nullopt);
            } else if (block->GetTypeID() == AdobeResXMP) {
                json.Key("xmp");
                DumpXMPJson(data, json);
            }
            json.EndObject();
        }
    });
}

} // namespace

void DumpAdobeBlocksJson(IAdobeResBlockEnumerator& blocks, TJsonWriter& json) {
    json.BeginObject();
    BlocksMember(blocks, json);
    json.EndObject();
}

void DumpPSDJson(TStream& stream, TJsonWriter& json) {
    TPSDInfo info;
    std::shared_ptr<IAdobeResBlockParser> parser;
    try {
        // When parsing throws, the psd object holds only "error" and no header fields.
        parser = ParsePSDResources(stream, info);
    } catch (const std::exception& error) {
        json.Member("error", error.what());
        return;
    }
    const TPSDHeaderInfo& header = info.Header;
    json.Member("width", header.Width)
        .Member("height", header.Height)
        .Member("channels", static_cast<unsigned>(header.Channels))
        .Member("depth", static_cast<unsigned>(header.Depth))
        .Member("color_mode", static_cast<unsigned>(header.ColorMode))
        .Member("color_mode_name", ColorModeName(header.ColorMode))
        .Member("color_mode_data_size", header.PaletteData.size());
    json.Key("resources")
        .BeginObject()
        .Member("offset", info.GetResourceSectionOffset())
        .Member("size", info.ResourceSectionSize);
    // The blocks and a possible "error" go inside the "resources" object, after the section's
    // offset and size.
    BlocksMember(parser->GetEnumerator(), json);
    json.EndObject();
    json.Key("layers")
        .BeginObject()
        .Member("offset", info.GetLayersSectionOffset())
        .Member("size", info.LayersSectionSize)
        .EndObject();
}

} // namespace Pictavo::Cli
