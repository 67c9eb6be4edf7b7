#include "kestrix/adobe/AdobeApp13Segment.h"
#include "kestrix/jpeg/JPEGScanner.h"
#include "kestrix/jpeg/JPEGWriters.h"

#include <algorithm>
#include <vector>

namespace Kestrix::Exif {

namespace {

bool StartsWith(std::span<const std::uint8_t> bytes, std::string_view prefix) {
    return bytes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

// Each segment carries the prefix, then the next part of the run.
constexpr std::size_t RunBytesPerSegment =
    static_cast<std::size_t>(MaxJPEGSegmentDataSize) - AdobeApp13Header.size();

} // namespace

std::shared_ptr<IAdobeResBlockEnumerator> TAdobeApp13Run::GetEnumerator() const {
    Data->SetPosition(0);
    return std::make_shared<TAdobeResBlockEnumerator>(*Data, Data);
}

std::vector<TAdobeApp13Run> FindAdobeApp13Runs(TStream& stream) {
    std::vector<TAdobeApp13Run> runs;
    for (const auto& segment : ParseJPEGSegments(stream, {jmApp13})) {
        if (!segment->IsAdobeApp13()) {
            continue;
        }
        const auto bytes = segment->GetData().GetBytes();
        const bool standard = StartsWith(bytes, AdobeApp13Header);
        const bool continues =
            standard && !runs.empty() && runs.back().EndOffset == segment->GetOffset();
        if (!continues) {
            runs.emplace_back();
            runs.back().Offset = segment->GetOffset();
        }
        TAdobeApp13Run& run = runs.back();
        const std::size_t prefixSize =
            standard ? AdobeApp13Header.size() : AdobeApp13LegacyHeader.size();
        run.Data->WriteBuffer(bytes.subspan(prefixSize));
        run.EndOffset = segment->GetOffset() + segment->GetTotalSize();
        ++run.SegmentCount;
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
        const std::size_t count = std::min(RunBytesPerSegment, bytes.size() - done);
        segment.assign(AdobeApp13Header.begin(), AdobeApp13Header.end());
        segment.insert(segment.end(), bytes.begin() + done, bytes.begin() + done + count);
        WriteJPEGSegment(stream, jmApp13, segment);
        done += count;
    }
}

} // namespace Kestrix::Exif
