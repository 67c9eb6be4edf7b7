/*
 * Writes the JPEG part of the JSON listing as a "segments" array, one object per segment. Each
 * object holds the offset, marker number, name, data size and members for what the segment
 * carries. The walk runs inside ListGuarded, so a parse error closes the array where it stopped
 * and adds an "error" member.
 */
#include "Dump.h"
#include "DumpCommon.h"
#include "DumpJson.h"
#include "kestrix/jpeg/JPEGScanner.h"
#include "kestrix/platform/Text.h"

namespace Pictavo::Cli {

using namespace Kestrix::Exif;

namespace {

// What a segment carries, as members of its object.
void SegmentContents(IFoundJPEGSegment& segment, TJsonWriter& json) {
    const std::uint8_t marker = segment.GetMarkerNum();
    const std::span<const std::uint8_t> data = BlockBytes(segment);
    // The TIFF header follows the Exif prefix; the file offset adds that prefix to the segment's
    // data offset.
    if (marker == jmApp1 && segment.IsExifBlock()) {
        TUserMemoryStream tiff(data);
        tiff.SetPosition(static_cast<std::int64_t>(ExifHeader.size()));
        json.Key("exif");
        DumpTiffJson(tiff, json,
                     segment.GetOffsetOfData() + static_cast<std::int64_t>(ExifHeader.size()));
    } else if (marker == jmApp1 && segment.IsXMPBlock()) {
        json.Key("xmp");
        DumpXMPJson(data, json);
    } else if (marker == jmApp13 && segment.IsAdobeApp13()) {
        json.Key("resources");
        DumpAdobeBlocksJson(*segment.GetEnumerator(), json);
    } else if (IsJPEGFrameMarker(marker)) {
        // A frame header that is cut short gives no "frame" member at all, where the text listing
        // prints a note instead.
        if (const std::optional<TJPEGFrame> frame = ReadJPEGFrame(data)) {
            json.Key("frame")
                .BeginObject()
                .Member("width", frame->Width)
                .Member("height", frame->Height)
                .Member("components", frame->Components)
                .Member("precision", frame->Precision)
                .EndObject();
        }
    } else if (marker == jmSOS) {
        json.Member("image_data_follows", true);
    } else if (marker == 0xFE) {
        json.Member("comment",
                    AnsiToUTF8({reinterpret_cast<const char*>(data.data()), data.size()}));
    } else if (const std::string identifier = APPIdentifier(data); !identifier.empty()) {
        json.Member("identifier", identifier);
    }
}

void SegmentObject(TJsonWriter& json, std::int64_t offset, std::uint8_t marker) {
    json.BeginObject().Member("offset", offset).Member("marker", static_cast<unsigned>(marker));
    // An empty name is left out, as the help describes for missing values.
    if (const std::string name = JPEGMarkerName(marker); !name.empty()) {
        json.Member("name", name);
    }
}

} // namespace

void DumpJPEGJson(TStream& stream, TJsonWriter& json) {
    ListGuarded(json, "segments", [&] {
        // The SOI object is closed at once, since SOI carries no data.
        SegmentObject(json, stream.GetPosition(), jmSOI);
        json.EndObject();
        for (const auto& segment : ParseJPEGSegments(stream, TJPEGMarkers::All())) {
            const std::uint8_t marker = segment->GetMarkerNum();
            SegmentObject(json, segment->GetOffset(), marker);
            if (!IsStandAloneJPEGMarker(marker)) {
                // The marker pair and the length field are not counted, as in the text listing.
                json.Member("data_size", segment->GetTotalSize() - 4);
            }
            SegmentContents(*segment, json);
            json.EndObject();
        }
    });
}

} // namespace Pictavo::Cli
