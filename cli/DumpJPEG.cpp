/*
 * Writes the text listing of a JPEG file: one line per segment with its offset, marker, data size
 * and a short description. Beneath the line of an Exif, XMP or Adobe APP13 segment, the listing of
 * its contents follows, indented. DumpJPEG first scans the stream for runs of APP13 segments, then
 * rewinds it and walks the segments. This lets DumpAdobeApp13 hold back resources that span
 * several segments until the last of them. Errors from either pass are caught, and only the second
 * pass reports where the list stopped.
 */
#include "Dump.h"
#include "DumpCommon.h"
#include "kestrix/adobe/AdobeApp13Segment.h"
#include "kestrix/jpeg/JPEGScanner.h"
#include "kestrix/platform/Text.h"

#include <vector>

namespace Pictavo::Cli {

using namespace Kestrix::Exif;

namespace {

// SOFn data: precision, height, width, component count.
std::string FrameContents(std::span<const std::uint8_t> data) {
    const std::optional<TJPEGFrame> frame = ReadJPEGFrame(data);
    if (!frame) {
        return "frame header cut short";
    }
    return Format("%u x %u, %u components, %u-bit", frame->Width, frame->Height, frame->Components,
                  frame->Precision);
}

// What a segment carries, in a few words; empty when there is nothing to say.
std::string SegmentContents(IFoundJPEGSegment& segment) {
    const std::uint8_t marker = segment.GetMarkerNum();
    const std::span<const std::uint8_t> data = BlockBytes(segment);
    if (marker == jmApp1 && segment.IsExifBlock()) {
        return "Exif";
    }
    if (marker == jmApp1 && segment.IsXMPBlock()) {
        // The prefix found by IsXMPBlock is left out of the size, so the count covers the packet
        // alone.
        return Format("XMP packet, %zu bytes", data.size() - XMPHeader.size());
    }
    if (marker == jmApp13 && segment.IsAdobeApp13()) {
        return "Photoshop image resources";
    }
    if (IsJPEGFrameMarker(marker)) {
        return FrameContents(data);
    }
    if (marker == jmSOS) {
        return "entropy-coded image data follows";
    }
    // 0xFE is the comment marker; its bytes are converted with AnsiToUTF8 and then shortened.
    if (marker == 0xFE) {
        return ShortText(AnsiToUTF8({reinterpret_cast<const char*>(data.data()), data.size()}));
    }
    // Any other segment shows its leading name, or nothing when it has none, and the contents
    // column then stays blank.
    return APPIdentifier(data);
}

void DumpSegmentLine(std::ostream& out, std::int64_t offset, std::uint8_t marker,
                     const std::string& size, const std::string& contents) {
    // Fixed column widths line the rows up under the header row that DumpJPEG prints.
    out << Format("  %10lld  FF%02X %-6s %6s", static_cast<long long>(offset),
                  static_cast<unsigned>(marker), JPEGMarkerName(marker), size);
    if (!contents.empty()) {
        out << "  " << contents;
    }
    out << '\n';
}

// The run of resources an Adobe APP13 segment belongs to, when it shares it
// with other segments.
const TAdobeApp13Run* SharedRun(const std::vector<TAdobeApp13Run>& runs,
                                IFoundJPEGSegment& segment) {
    for (const TAdobeApp13Run& run : runs) {
        // A run of only one segment counts as not shared. A segment belongs to a run when its
        // offset lies in the half-open range from Offset to EndOffset.
        if (run.SegmentCount > 1 && run.Offset <= segment.GetOffset() &&
            segment.GetOffset() < run.EndOffset) {
            return &run;
        }
    }
    return nullptr;
}

// Resources that run on over several APP13 segments are listed once, after the
// last of them: a block may start in one segment and end in the next.
void DumpAdobeApp13(IFoundJPEGSegment& segment, const std::vector<TAdobeApp13Run>& runs,
                    const std::string& size, std::ostream& out) {
    const TAdobeApp13Run* run = SharedRun(runs, segment);
    if (run == nullptr) {
        DumpSegmentLine(out, segment.GetOffset(), jmApp13, size, SegmentContents(segment));
        DumpAdobeBlocks(*segment.GetEnumerator(), out, 4);
        return;
    }
    // A segment that ends before its run does is not the last one, so it gets a line but no
    // blocks. The blocks come under the last segment, from the run's own enumerator, so a block
    // that crosses a segment boundary is read whole.
    if (segment.GetOffset() + segment.GetTotalSize() < run->EndOffset) {
        DumpSegmentLine(out, segment.GetOffset(), jmApp13, size,
                        "Photoshop image resources, going on in the next segment");
        return;
    }
    DumpSegmentLine(
        out, segment.GetOffset(), jmApp13, size,
        Format("Photoshop image resources, the last of %d segments", run->SegmentCount));
    DumpAdobeBlocks(*run->GetEnumerator(), out, 4);
}

void DumpSegment(IFoundJPEGSegment& segment, const std::vector<TAdobeApp13Run>& runs,
                 std::ostream& out) {
    const std::uint8_t marker = segment.GetMarkerNum();
    // Stand-alone markers have no data. For the others, the two marker bytes and two length bytes
    // are taken off: a total size of 20 shows 16.
    const std::string size =
        IsStandAloneJPEGMarker(marker) ? "-" : std::to_string(segment.GetTotalSize() - 4);
    if (marker == jmApp13 && segment.IsAdobeApp13()) {
        DumpAdobeApp13(segment, runs, size, out);
        return;
    }
    DumpSegmentLine(out, segment.GetOffset(), marker, size, SegmentContents(segment));
    if (marker == jmApp1 && segment.IsExifBlock()) {
        TUserMemoryStream tiff(BlockBytes(segment));
        // The TIFF header follows the Exif prefix. The file offset passed on adds that prefix to
        // the data offset, so the TIFF offsets can be placed in the file.
        tiff.SetPosition(static_cast<std::int64_t>(ExifHeader.size()));
        DumpTiff(tiff, out, 4,
                 Format("at file offset %lld",
                        static_cast<long long>(segment.GetOffsetOfData() +
                                               static_cast<std::int64_t>(ExifHeader.size()))));
    } else if (marker == jmApp1 && segment.IsXMPBlock()) {
        DumpXMP(BlockBytes(segment), out, 4);
    }
}

} // namespace

void DumpJPEG(TStream& stream, std::ostream& out) {
    out << "JPEG segments:\n"
        << "      offset  marker  data bytes  contents\n";
    // SOI is printed by hand from the stream position, before either pass moves the stream.
    DumpSegmentLine(out, stream.GetPosition(), jmSOI, "-", "");
    std::vector<TAdobeApp13Run> runs;
    const std::int64_t start = stream.GetPosition();
    try {
        // This pass moves the stream, hence the saved start and the rewind below. When it throws,
        // `runs` stays empty and each APP13 segment is listed on its own.
        runs = FindAdobeApp13Runs(stream);
    } catch (const std::exception&) {
        // The walk below reports where the segments stop.
    }
    stream.SetPosition(start);
    try {
        for (const auto& segment : ParseJPEGSegments(stream, TJPEGMarkers::All())) {
            DumpSegment(*segment, runs, out);
        }
    } catch (const std::exception& error) {
        // The lines already printed for earlier segments stay in the output.
        out << "  segment list stopped: " << error.what() << '\n';
    }
}

} // namespace Pictavo::Cli
