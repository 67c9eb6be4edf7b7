// Rationals as TIFF stores them, and the fixed-point decimals they are made from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Kestrix::Exif {

// A fixed-point decimal with four places: Scaled holds the value x 10000.
struct TFixedDecimal {
    std::int64_t Scaled = 0;
    // Rounds to the nearest ten-thousandth, halves away from zero; raises
    // ERangeError outside the 64-bit range.
    static TFixedDecimal FromDouble(double value);
};

// A rational of two 32-bit parts. A denominator of 0 means missing or invalid.
template <typename TPart> struct TTiffFraction {
    TPart Numerator = 0;
    TPart Denominator = 0;

    constexpr TTiffFraction() = default;
    constexpr TTiffFraction(TPart numerator, TPart denominator)
        : Numerator(numerator), Denominator(denominator) {}
    // The reduced fraction of value/10000 (0 gives 0/1); ERangeError when a
    // reduced part does not fit TPart.
    static TTiffFraction Create(TFixedDecimal quotient);
    static constexpr TTiffFraction Create(TPart numerator, TPart denominator) {
        return {numerator, denominator};
    }
    // "n/d" or "n" (denominator 1); 0/0 when any part is not a decimal integer
    // of TPart's range.
    static TTiffFraction CreateFromString(std::string_view text);
    static constexpr TTiffFraction CreateMissingOrInvalid() { return {}; }

    constexpr bool MissingOrInvalid() const { return Denominator == 0; }
    // Empty when missing, "n" when the denominator is 1, else "n/d".
    std::string AsString() const;
    // 0 when the denominator is 0.
    long double Quotient() const;

    // The numerator in the low half, the denominator in the high half.
    constexpr std::uint64_t GetPackedValue() const {
        return static_cast<std::uint32_t>(Numerator) |
               (static_cast<std::uint64_t>(static_cast<std::uint32_t>(Denominator)) << 32);
    }
    constexpr void SetPackedValue(std::uint64_t value) {
        Numerator = static_cast<TPart>(static_cast<std::uint32_t>(value));
        Denominator = static_cast<TPart>(static_cast<std::uint32_t>(value >> 32));
    }
    friend constexpr bool operator==(TTiffFraction, TTiffFraction) = default;
};

using TTiffLongWordFraction = TTiffFraction<std::uint32_t>;
using TTiffLongIntFraction = TTiffFraction<std::int32_t>;
static_assert(sizeof(TTiffLongWordFraction) == 8 && sizeof(TTiffLongIntFraction) == 8);

extern template struct TTiffFraction<std::uint32_t>;
extern template struct TTiffFraction<std::int32_t>;

} // namespace Kestrix::Exif
