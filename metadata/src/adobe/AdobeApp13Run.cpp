/*
 * Collects the Adobe resource data held in a JPEG's APP13 segments into runs, and writes a block
 * list back out as a chain of APP13 segments. FindAdobeApp13Runs walks the parsed segments, strips
 * each Adobe segment's prefix and appends the rest to the current run's Data, extending a run only
 * while standard-prefixed segments follow one another. WriteAdobeApp13Run slices the saved blocks
 * so that every segment starts with the standard prefix, so FindAdobeApp13Runs reads them back as
 * one run. GetEnumerator reads the blocks of a run from its Data.
 */
#include "kestrix/adobe/AdobeApp13Segment.h"
#include "kestrix/base/ByteText.h"
#include "kestrix/jpeg/JPEGScanner.h"
#include "kestrix/jpeg/JPEGWriters.h"

#include <algorithm>
#include <vector>

namespace Kestrix::Exif {

namespace {

// Each segment carries the prefix, then the next part of the run.
constexpr std::size_t RunBytesPerSegment =
    static_cast<std::size_t>(MaxJPEGSegmentDataSize) - AdobeApp13Header.size();

} // namespace

std::shared_ptr<IAdobeResBlockEnumerator> TAdobeApp13Run::GetEnumerator() const {
    // The enumerator starts at the stream's current position, and appending in FindAdobeApp13Runs
    // leaves Data positioned at its end; passing Data as keep-alive holds the buffer for the
    // enumerator's lifetime.
    Data->SetPosition(0);
    return std::make_shared<TAdobeResBlockEnumerator>(*Data, Data);
}

std::vector<TAdobeApp13Run> FindAdobeApp13Runs(TStream& stream) {
    std::vector<TAdobeApp13Run> runs;
    // Every segment up to the image data is looked at, to know which APP13
    // segments follow one another and where each segment before a run ends.
    TJPEGMarkers markers = TJPEGMarkers::All();
    markers.Exclude(jmEOI);
    // Starts two bytes past the starting position, so a run whose first segment opens the stream
    // gets an Offset just after those two bytes.
    std::int64_t previousEnd = stream.GetPosition() + 2;
    bool previousIsRun = false;
    for (const auto& segment : ParseJPEGSegments(stream, markers)) {
        const std::int64_t end = segment->GetOffset() + segment->GetTotalSize();
        const bool adobe = segment->GetMarkerNum() == jmApp13 && segment->IsAdobeApp13();
        if (!adobe) {
            previousEnd = end;
            previousIsRun = false;
            continue;
        }
        const auto bytes = segment->GetData().GetBytes();
        const bool standard = BytesStartWith(bytes, AdobeApp13Header);
        // A run continues only when a standard-prefixed segment directly follows an Adobe segment;
        // a legacy prefix always opens a new run. Example: APP13 (standard), APP13 (standard),
        // APP1, APP13 (legacy) gives two runs, the first with SegmentCount 2.
        if (!(standard && previousIsRun)) {
            runs.emplace_back();
            // The end of the segment before is where this run's first segment begins.
            runs.back().Offset = previousEnd;
        }
        TAdobeApp13Run& run = runs.back();
        // IsAdobeApp13 was true, so a non-standard segment carries the legacy prefix.
        const std::size_t prefixSize =
            standard ? AdobeApp13Header.size() : AdobeApp13LegacyHeader.size();
        run.Data->WriteBuffer(bytes.subspan(prefixSize));
        run.EndOffset = end;
        ++run.SegmentCount;
        previousEnd = end;
        previousIsRun = true;
    }
    return runs;
}

void WriteAdobeApp13Run(TStream& stream, TAdobeResBlockArray blocks) {
    TMemoryStream run;
    for (const auto& block : blocks) {
        if (block) {
            block->SaveToStream(run);
        }
    }
    const auto bytes = run.GetBytes();
    std::vector<std::uint8_t> segment;
    segment.reserve(MaxJPEGSegmentDataSize);
    for (std::size_t done = 0; done < bytes.size();) {
        // An empty block list writes no segment at all; 2.5 times RunBytesPerSegment of data
        // writes three segments, the last one half full.
        const std::size_t count = std::min(RunBytesPerSegment, bytes.size() - done);
        segment.assign(AdobeApp13Header.begin(), AdobeApp13Header.end());
        segment.insert(segment.end(), bytes.begin() + done, bytes.begin() + done + count);
        WriteJPEGSegment(stream, jmApp13, segment);
        done += count;
    }
}

} // namespace Kestrix::Exif
