/*
 * Walks the segment headers of a JPEG stream and hands back each segment whose marker is in the
 * requested set. The constructor checks SOI. Each MoveNext seeks to the saved position, skips FF
 * fill bytes, reads the marker and its big-endian length, and then either yields a
 * TFoundJPEGSegment or seeks past the segment data. After SOS, when EOI was requested,
 * TEndOfImageSearch scans the entropy-coded data for FF D9, directly over a memory stream or in 64
 * KiB chunks otherwise. Once the walk ends the stream is released and later MoveNext calls return
 * false; TJPEGSegmentIterator adapts this to range-for.
 */
#include "JPEGHeaderParser.h"

#include "kestrix/base/StreamHelpers.h"
#include "kestrix/jpeg/JPEGErrors.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Messages.h"
#include "kestrix/platform/Text.h"

#include <cstring>
#include <vector>

namespace Kestrix::Exif {

namespace {

// Finds FF D9 in entropy-coded data. A FF and the byte after it form a pair
// (FF 00 stuffing, RSTn), but a FF followed by another FF is a fill byte, so the
// second FF may still start FF D9. `pendingFF` carries a FF that ended the
// previous chunk. Returns the index of the byte after D9, or npos.
class TEndOfImageSearch {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    // FPendingFF persists across calls, so a FF at the end of one chunk pairs with the first byte
    // of the next. The returned index is relative to this span.
    std::size_t Find(std::span<const std::uint8_t> bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            if (FPendingFF) {
                const std::uint8_t byte = bytes[i++];
                // In "FF FF D9", the second FF keeps the pending state and D9 then returns 3.
                if (byte == jmEOI) {
                    return i;
                }
                // FF 00 stuffing or an RSTn byte clears the pending FF.
                FPendingFF = byte == 0xFF;
                continue;
            }
            // memchr jumps straight to the next FF instead of testing byte by byte.
            const void* next = std::memchr(bytes.data() + i, 0xFF, bytes.size() - i);
            if (next == nullptr) {
                return npos;
            }
            i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(next) - bytes.data()) + 1;
            FPendingFF = true;
        }
        return npos;
    }

private:
    bool FPendingFF = false;
};

} // namespace

TJPEGSegmentIterator::TJPEGSegmentIterator(IJPEGHeaderParser& parser) : FParser(&parser) {
    // Advances once so FCurrent holds the first segment, or null when there is none.
    ++*this;
}

TJPEGSegmentIterator& TJPEGSegmentIterator::operator++() {
    // FCurrent becomes null once the parser is exhausted or absent.
    FCurrent = FParser != nullptr && FParser->MoveNext() ? FParser->GetCurrent() : nullptr;
    return *this;
}

// ---------------------------------------------------------------------------

TJPEGHeaderParser::TJPEGHeaderParser(TStream& stream, const TJPEGMarkers& markersToLookFor)
    : FMarkersToLookFor(markersToLookFor), FStream(&stream),
      FStreamOwnership(TStreamOwnership::soReference) {
    ReadStart();
}

TJPEGHeaderParser::TJPEGHeaderParser(std::shared_ptr<TStream> ownedStream,
                                     const TJPEGMarkers& markersToLookFor)
    : FMarkersToLookFor(markersToLookFor), FStream(ownedStream.get()),
      FOwnedStream(std::move(ownedStream)), FStreamOwnership(TStreamOwnership::soOwned) {
    ReadStart();
}

void TJPEGHeaderParser::ReadStart() {
    // Error offsets are counted from here, so a JPEG embedded mid-stream reports positions
    // relative to its own SOI.
    FStartPos = FStream->GetPosition();
    std::uint8_t start[2];
    FStream->ReadBuffer(start, sizeof start);
    if (start[0] != 0xFF || start[1] != jmSOI) {
        throw EInvalidJPEGHeader();
    }
    FSavedPos = FStartPos + 2;
}

void TJPEGHeaderParser::ReleaseStream() {
    FStream = nullptr;
    if (FStreamOwnership == TStreamOwnership::soOwned) {
        // A referenced stream is only forgotten, never reset.
        FOwnedStream.reset();
    }
}

bool TJPEGHeaderParser::MoveNext() {
    // Cleared first, so every false return leaves GetCurrent null.
    FCurrent.reset();
    if (FStream == nullptr || FLastMarker == jmEOI) {
        return false;
    }
    TStream& stream = *FStream;
    // Seeking back each call means the caller's reads between calls do not disturb the walk.
    stream.SetPosition(FSavedPos);
    std::uint8_t byte = 0;
    for (;;) {
        const std::int64_t fillStart = stream.GetPosition();
        if (!TryReadBuffer(stream, &byte, 1)) {
            throw EReadError(Format(Consts::SJPEGEndsBeforeImage,
                                    static_cast<long long>(stream.GetPosition() - FStartPos)));
        }
        // A non-FF byte where a marker belongs, such as the entropy data after SOS, ends the
        // header walk.
        if (byte != 0xFF) {
            break;
        }
        // Fill bytes may stand before the marker; the segment starts at the last FF.
        const std::int64_t markerOffset = stream.GetPosition() - 1 - FStartPos;
        std::uint8_t marker = 0xFF;
        while (marker == 0xFF) {
            if (!TryReadBuffer(stream, &marker, 1)) {
                throw EReadError(
                    Format(Consts::SJPEGEndsInMarker, static_cast<long long>(markerOffset)));
            }
        }
        FLastMarker = marker;
        // The offset of the last FF, two bytes before the length field.
        const std::int64_t segmentOffset = stream.GetPosition() - 2 - FStartPos;
        std::int32_t dataSize = 0;
        if (!IsStandAloneJPEGMarker(marker)) {
            std::uint16_t length = 0;
            // length - 2 is computed as int, so a length of 0 or 1 gives a negative value. That
            // passes the BytesLeft test and is caught just below.
            if (!TryReadWord(stream, TEndianness::BigEndian, length) ||
                length - 2 > stream.BytesLeft()) {
                throw EReadError(Format(Consts::SJPEGEndsInSegment, JPEGMarkerLabel(marker),
                                        static_cast<long long>(segmentOffset)));
            }
            // A length below 2 would point back into the segment's own header.
            if (length < 2) {
                throw EReadError(Format(Consts::SJPEGSegmentLengthTooSmall, JPEGMarkerLabel(marker),
                                        static_cast<long long>(segmentOffset), unsigned{length}));
            }
            // For example, a length of 16 leaves 14 data bytes.
            dataSize = length - 2;
        }
        if (FMarkersToLookFor.Contains(marker)) {
            FCurrent = std::make_shared<TFoundJPEGSegment>(marker, stream, dataSize);
            FCurrentFillStart = fillStart;
            FSavedPos = stream.GetPosition();
            return true;
        }
        // When EOI is not requested, it ends the walk without any scan.
        if (marker == jmEOI) {
            break;
        }
        stream.Seek(dataSize, TSeekOrigin::soCurrent);
    }
    // The EOI scan runs only when the walk ended on SOS's data and EOI was requested.
    if (FLastMarker == jmSOS && FMarkersToLookFor.Contains(jmEOI) && FindEndOfImage()) {
        return true;
    }
    // The run of segments is over: the scanner has nothing more to give.
    ReleaseStream();
    return false;
}

bool TJPEGHeaderParser::FindEndOfImage() {
    TStream& stream = *FStream;
    FSavedPos = stream.GetPosition();
    TEndOfImageSearch search;
    std::int64_t endOfImage = -1;
    // A memory stream is searched in place without copying.
    if (auto* memory = dynamic_cast<TCustomMemoryStream*>(&stream)) {
        const auto bytes = memory->GetBytes();
        // A position at or past the end leaves nothing to search.
        if (static_cast<std::uint64_t>(FSavedPos) < bytes.size()) {
            const std::size_t found =
                search.Find(bytes.subspan(static_cast<std::size_t>(FSavedPos)));
            if (found != TEndOfImageSearch::npos) {
                endOfImage = FSavedPos + static_cast<std::int64_t>(found);
            }
        }
    } else {
        // Read in chunks rather than copying the rest of the file at once.
        std::vector<std::uint8_t> chunk(1 << 16);
        std::int64_t chunkStart = FSavedPos;
        while (endOfImage < 0) {
            // The search object carries a trailing FF from one chunk into the next.
            const std::size_t count = stream.Read(chunk.data(), chunk.size());
            if (count == 0) {
                break;
            }
            const std::size_t found = search.Find(std::span(chunk.data(), count));
            if (found != TEndOfImageSearch::npos) {
                endOfImage = chunkStart + static_cast<std::int64_t>(found);
            }
            chunkStart += static_cast<std::int64_t>(count);
        }
    }
    if (endOfImage < 0) {
        // With no EOI found, the stream is left at its end, and MoveNext then releases it.
        stream.Seek(0, TSeekOrigin::soEnd);
        return false;
    }
    stream.SetPosition(endOfImage);
    // The EOI segment is built with the stream just past D9 and no data.
    FCurrent = std::make_shared<TFoundJPEGSegment>(jmEOI, stream, 0);
    // Fill bytes inside entropy data are not counted as part of this EOI.
    FCurrentFillStart = FCurrent->GetOffset();
    // Marking EOI makes the next MoveNext return false.
    FLastMarker = jmEOI;
    return true;
}

// ---------------------------------------------------------------------------

std::shared_ptr<IJPEGHeaderParser> ParseJPEGSegments(TStream& stream,
                                                     const TJPEGMarkers& markersToLookFor) {
    return std::make_shared<TJPEGHeaderParser>(stream, markersToLookFor);
}

std::shared_ptr<IJPEGHeaderParser> ParseJPEGSegments(std::shared_ptr<TStream> ownedStream,
                                                     const TJPEGMarkers& markersToLookFor) {
    return std::make_shared<TJPEGHeaderParser>(std::move(ownedStream), markersToLookFor);
}

bool IsJPEGStream(TStream& stream) {
    return MatchHeader(stream, JPEGFileHeader, true);
}

std::int64_t GetJPEGImageSize(TStream& stream) {
    const std::int64_t start = stream.GetPosition();
    // Restores the caller's position on every exit, including exceptions.
    struct TRestorePosition {
        TStream& FStream;
        std::int64_t FPosition;
        ~TRestorePosition() { FStream.SetPosition(FPosition); }
    } restore{stream, start};
    std::int64_t result = -1;
    // Only EOI is requested, so result ends up as the distance from start to the end of the EOI
    // segment.
    for (const auto& segment : TJPEGHeaderParser(stream, {jmEOI})) {
        result = segment->GetOffset() + segment->GetTotalSize() - start;
    }
    // Without an EOI, the rest of the stream counts as the image.
    return result >= 0 ? result : stream.GetSize() - start;
}

} // namespace Kestrix::Exif
