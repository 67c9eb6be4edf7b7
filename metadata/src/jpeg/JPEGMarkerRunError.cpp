#include "kestrix/base/StreamHelpers.h"
#include "kestrix/jpeg/JPEGScanner.h"
#include "kestrix/platform/Text.h"

#include <string>

namespace Kestrix::Exif {

EInvalidJPEGHeader MarkerRunBrokenError(TStream& stream) {
    const std::int64_t start = stream.GetPosition();
    std::int64_t segmentStart = start;
    std::uint8_t marker = jmSOI;
    std::int64_t position = start + 2;
    // Each step stands on the byte after a complete segment, so the walk ends
    // after at most one step per segment, at the first byte that is no marker.
    for (;;) {
        stream.SetPosition(position);
        std::uint8_t byte = 0;
        if (!TryReadBuffer(stream, &byte, 1)) {
            break;
        }
        if (byte != 0xFF) {
            stream.SetPosition(start);
            return EInvalidJPEGHeader(Format(Consts::SJPEGMarkerExpected, JPEGMarkerLabel(marker),
                                             static_cast<long long>(segmentStart - start),
                                             static_cast<long long>(position - start),
                                             unsigned{byte}));
        }
        // Fill bytes may stand before the marker; the segment starts at the last FF.
        while (byte == 0xFF && TryReadBuffer(stream, &byte, 1)) {
        }
        if (byte == 0xFF) {
            break;
        }
        marker = byte;
        segmentStart = stream.GetPosition() - 2;
        std::uint16_t length = 0;
        if (!IsStandAloneJPEGMarker(marker) &&
            (!TryReadWord(stream, TEndianness::BigEndian, length) || length < 2 ||
             length - 2 > stream.BytesLeft())) {
            break;
        }
        position = stream.GetPosition() + (length >= 2 ? length - 2 : 0);
        if (marker == jmSOS || marker == jmEOI) {
            // The run ended as a run should; nothing more precise to say.
            stream.SetPosition(start);
            return EInvalidJPEGHeader();
        }
    }
    const std::int64_t size = stream.GetSize();
    stream.SetPosition(start);
    return EInvalidJPEGHeader(
        Format(Consts::SJPEGEndsInHeader, static_cast<long long>(size - start)));
}

} // namespace Kestrix::Exif
