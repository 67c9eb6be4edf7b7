// The JPEG scanner: walks the marker segments of a stream.
#pragma once

#include "kestrix/jpeg/JPEGErrors.h"
#include "kestrix/jpeg/JPEGSegment.h"

#include <cstdint>
#include <iterator>
#include <memory>

namespace Kestrix::Exif {

class IJPEGHeaderParser;

// Walks a scanner with range-for: `for (const auto& segment : parser)`.
class TJPEGSegmentIterator {
public:
    using value_type = std::shared_ptr<IFoundJPEGSegment>;
    using difference_type = std::ptrdiff_t;

    TJPEGSegmentIterator() = default;
    explicit TJPEGSegmentIterator(IJPEGHeaderParser& parser);
    const value_type& operator*() const { return FCurrent; }
    TJPEGSegmentIterator& operator++();
    void operator++(int) { ++*this; }
    friend bool operator==(const TJPEGSegmentIterator& it, std::default_sentinel_t) {
        return it.FCurrent == nullptr;
    }

private:
    IJPEGHeaderParser* FParser = nullptr;
    value_type FCurrent;
};

// The scanner: yields the segments whose markers it looks for, in file order.
class IJPEGHeaderParser {
public:
    virtual ~IJPEGHeaderParser() = default;
    virtual std::shared_ptr<IFoundJPEGSegment> GetCurrent() const = 0;
    virtual IJPEGHeaderParser& GetEnumerator() { return *this; }
    virtual bool MoveNext() = 0;

    TJPEGSegmentIterator begin() { return TJPEGSegmentIterator(*this); }
    std::default_sentinel_t end() const { return {}; }
};

// Range-for straight over the scanner a function returns.
inline TJPEGSegmentIterator begin(const std::shared_ptr<IJPEGHeaderParser>& parser) {
    return parser->begin();
}
inline std::default_sentinel_t end(const std::shared_ptr<IJPEGHeaderParser>&) {
    return {};
}

// A scanner over the stream from its position (an SOI must stand there):
// EReadError when fewer than two bytes are there, EInvalidJPEGHeader when
// they are not FF D8.
std::shared_ptr<IJPEGHeaderParser> ParseJPEGSegments(TStream& stream,
                                                     const TJPEGMarkers& markersToLookFor);
std::shared_ptr<IJPEGHeaderParser> ParseJPEGSegments(std::shared_ptr<TStream> ownedStream,
                                                     const TJPEGMarkers& markersToLookFor);

// What is wrong with a JPEG whose marker segments stop before the image data:
// where they stop and what stands there instead of a marker. Walks the segments
// from the stream's SOI; the position is unchanged.
EInvalidJPEGHeader MarkerRunBrokenError(TStream& stream);

// True when the next two bytes are FF D8; the position is unchanged.
bool IsJPEGStream(TStream& stream);
// The bytes from the position through the end of the EOI marker (the rest of
// the stream when there is no EOI); the position is unchanged.
std::int64_t GetJPEGImageSize(TStream& stream);

} // namespace Kestrix::Exif
