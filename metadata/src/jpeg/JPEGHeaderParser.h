// The scanner behind ParseJPEGSegments (private to the jpeg layer).
#pragma once

#include "kestrix/jpeg/JPEGScanner.h"

#include <cstdint>
#include <memory>

namespace Kestrix::Exif {

class TJPEGHeaderParser : public IJPEGHeaderParser {
public:
    // Both read the SOI at the stream's position: EReadError when fewer than two
    // bytes are there, EInvalidJPEGHeader when they are not FF D8.
    TJPEGHeaderParser(TStream& stream, const TJPEGMarkers& markersToLookFor);
    TJPEGHeaderParser(std::shared_ptr<TStream> ownedStream, const TJPEGMarkers& markersToLookFor);

    std::shared_ptr<IFoundJPEGSegment> GetCurrent() const override { return FCurrent; }
    bool MoveNext() override;
    // Where the current segment's run of FF bytes begins: its Offset less the
    // fill bytes before it. Fill bytes belong to the marker they precede.
    std::int64_t GetCurrentFillStart() const { return FCurrentFillStart; }

private:
    void ReadStart();
    bool FindEndOfImage();
    void ReleaseStream();

    std::shared_ptr<IFoundJPEGSegment> FCurrent;
    std::int64_t FCurrentFillStart = 0;
    std::uint8_t FLastMarker = 0;
    TJPEGMarkers FMarkersToLookFor;
    std::int64_t FSavedPos = 0;
    std::int64_t FStartPos = 0;
    TStream* FStream;
    std::shared_ptr<TStream> FOwnedStream;
    TStreamOwnership FStreamOwnership;
};

} // namespace Kestrix::Exif
