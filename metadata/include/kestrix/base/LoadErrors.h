// What went wrong while a block of metadata was read; recorded, never raised.
#pragma once

#include <cstdint>
#include <initializer_list>

namespace Kestrix::Exif {

// Each member's value is its bit position in TMetadataLoadErrors, so the members must stay below 8
// to fit in its byte.
enum class TMetadataLoadError : std::uint8_t { leBadOffset, leBadTagCount, leBadTagHeader };

// A set of load errors kept as one bit per member in a byte; for example, leBadTagCount (1) is
// held as bit value 2, and Include or Exclude of a member already in that state changes nothing.
class TMetadataLoadErrors {
public:
    constexpr TMetadataLoadErrors() = default;
    constexpr TMetadataLoadErrors(std::initializer_list<TMetadataLoadError> errors) {
        for (const TMetadataLoadError error : errors) {
            Include(error);
        }
    }
    constexpr bool Contains(TMetadataLoadError error) const { return (FBits & Bit(error)) != 0; }
    constexpr void Include(TMetadataLoadError error) {
        FBits = static_cast<std::uint8_t>(FBits | Bit(error));
    }
    constexpr void Exclude(TMetadataLoadError error) {
        FBits = static_cast<std::uint8_t>(FBits & ~Bit(error));
    }
    constexpr bool Empty() const { return FBits == 0; }
    // The defaulted equality compares only the bits, so two sets holding the same errors are equal
    // whatever order they were included in.
    friend constexpr bool operator==(TMetadataLoadErrors, TMetadataLoadErrors) = default;

private:
    static constexpr unsigned Bit(TMetadataLoadError error) {
        return 1u << static_cast<unsigned>(error);
    }
    std::uint8_t FBits = 0;
};

} // namespace Kestrix::Exif
