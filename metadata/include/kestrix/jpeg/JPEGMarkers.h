// JPEG marker bytes and sets of them.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Kestrix::Exif {

// JPEG marker bytes used by name.
inline constexpr std::uint8_t jmSOI = 0xD8;
inline constexpr std::uint8_t jmEOI = 0xD9;
inline constexpr std::uint8_t jmSOS = 0xDA;
inline constexpr std::uint8_t jmApp0 = 0xE0;
inline constexpr std::uint8_t jmApp1 = 0xE1;
inline constexpr std::uint8_t jmApp13 = 0xED;

// The start of every JPEG file (SOI).
inline constexpr std::string_view JPEGFileHeader{"\xFF\xD8", 2};

// The most data one segment can carry: its length word counts itself too.
inline constexpr std::int64_t MaxJPEGSegmentDataSize = 65533;

// A marker that stands alone has neither a length nor data.
constexpr bool IsStandAloneJPEGMarker(std::uint8_t marker) {
    return marker <= 0x01 || (marker >= 0xD0 && marker <= 0xD9);
}

// The marker's name ("SOI", "APP1", "DQT", "SOF0", "RST3", ...); empty for the
// few bytes that have none.
std::string JPEGMarkerName(std::uint8_t marker);
// The name, or "FFxx" for a byte without one: what messages call a segment.
std::string JPEGMarkerLabel(std::uint8_t marker);

// A set of marker bytes.
class TJPEGMarkers {
public:
    constexpr TJPEGMarkers() = default;
    constexpr TJPEGMarkers(std::initializer_list<std::uint8_t> markers) {
        for (const std::uint8_t marker : markers) {
            Include(marker);
        }
    }
    static constexpr TJPEGMarkers All() {
        TJPEGMarkers result;
        for (auto& word : result.FBits) {
            word = ~std::uint64_t{0};
        }
        return result;
    }
    constexpr bool Contains(std::uint8_t marker) const {
        return (FBits[marker >> 6] >> (marker & 63)) & 1;
    }
    constexpr void Include(std::uint8_t marker) { FBits[marker >> 6] |= Bit(marker); }
    constexpr void Exclude(std::uint8_t marker) { FBits[marker >> 6] &= ~Bit(marker); }
    constexpr bool Empty() const {
        return std::all_of(FBits.begin(), FBits.end(), [](std::uint64_t w) { return w == 0; });
    }
    friend constexpr bool operator==(const TJPEGMarkers&, const TJPEGMarkers&) = default;

private:
    static constexpr std::uint64_t Bit(std::uint8_t marker) {
        return std::uint64_t{1} << (marker & 63);
    }
    std::array<std::uint64_t, 4> FBits{};
};

} // namespace Kestrix::Exif
