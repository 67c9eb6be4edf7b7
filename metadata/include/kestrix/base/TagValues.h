// Tag value types: a number or a date with a missing-or-invalid state.
#pragma once

#include "kestrix/platform/DateTime.h"

#include <cstdint>
#include <string_view>

namespace Kestrix::Exif {

// A date-time with no separate flag: every value below FirstValidValue counts as missing or
// invalid, and MissingValue is only the one a default-made value holds.
struct TDateTimeTagValue {
    static constexpr TDateTime MissingValue = -700000.0;
    // Anything before 1 January 0001 counts as missing.
    static constexpr TDateTime FirstValidValue = -693593.0;

    TDateTime FValue = MissingValue;

    constexpr TDateTimeTagValue() = default;
    // Implicit, so any TDateTime converts; one before FirstValidValue becomes a missing value
    // rather than an error.
    constexpr TDateTimeTagValue(TDateTime value) : FValue(value) {}
    static TDateTimeTagValue CreateFromString(std::string_view text);
    static constexpr TDateTimeTagValue CreateMissingOrInvalid() { return {}; }
    constexpr bool MissingOrInvalid() const { return FValue < FirstValidValue; }
    constexpr explicit operator TDateTime() const { return FValue; }

    friend constexpr bool operator==(TDateTimeTagValue a, TDateTimeTagValue b) {
        // All missing values are equal to one another whatever number they hold (-700000 and
        // -800000 compare equal), and a missing value never equals a valid one.
        return a.MissingOrInvalid() ? b.MissingOrInvalid() : a.FValue == b.FValue;
    }
    friend constexpr bool operator<(TDateTimeTagValue a, TDateTimeTagValue b) {
        // With a missing value on either side the result is false, so a missing value is neither
        // less nor greater than anything.
        return !a.MissingOrInvalid() && !b.MissingOrInvalid() && a.FValue < b.FValue;
    }
    friend constexpr bool operator<=(TDateTimeTagValue a, TDateTimeTagValue b) {
        // Also true when both are missing, in line with ==, but false when exactly one is.
        return BothMissing(a, b) ||
               (!a.MissingOrInvalid() && !b.MissingOrInvalid() && a.FValue <= b.FValue);
    }
    friend constexpr bool operator>(TDateTimeTagValue a, TDateTimeTagValue b) { return b < a; }
    friend constexpr bool operator>=(TDateTimeTagValue a, TDateTimeTagValue b) { return b <= a; }

private:
    static constexpr bool BothMissing(TDateTimeTagValue a, TDateTimeTagValue b) {
        return a.MissingOrInvalid() && b.MissingOrInvalid();
    }
};

// The shared shape of the three integer types. Equality compares value and
// flag; the orderings hold only between two valid values, and <=, >= also hold
// between two missing ones.
template <typename T, typename Derived> struct TIntegerTagValue {
    // A default-made value is missing and holds 0.
    T FValue = 0;
    bool FMissingOrInvalid = true;

    constexpr TIntegerTagValue() = default;
    // Implicit, so a plain number converts to a valid tag value.
    constexpr TIntegerTagValue(T value) : FValue(value), FMissingOrInvalid(false) {}
    // Derived() runs the defaulted constructor, giving value 0 with the missing flag set.
    static constexpr Derived CreateMissingOrInvalid() { return Derived(); }
    constexpr bool MissingOrInvalid() const { return FMissingOrInvalid; }

    friend constexpr bool operator==(const Derived& a, const Derived& b) {
        // Unlike the date type, both fields count: a missing value holding 5 differs from a
        // default-made missing one holding 0.
        return a.FValue == b.FValue && a.FMissingOrInvalid == b.FMissingOrInvalid;
    }
    friend constexpr bool operator<(const Derived& a, const Derived& b) {
        return BothValid(a, b) && a.FValue < b.FValue;
    }
    friend constexpr bool operator<=(const Derived& a, const Derived& b) {
        return BothMissing(a, b) || (BothValid(a, b) && a.FValue <= b.FValue);
    }
    friend constexpr bool operator>(const Derived& a, const Derived& b) { return b < a; }
    friend constexpr bool operator>=(const Derived& a, const Derived& b) { return b <= a; }

private:
    static constexpr bool BothValid(const Derived& a, const Derived& b) {
        return !a.FMissingOrInvalid && !b.FMissingOrInvalid;
    }
    static constexpr bool BothMissing(const Derived& a, const Derived& b) {
        return a.FMissingOrInvalid && b.FMissingOrInvalid;
    }
};

struct TLongIntTagValue : TIntegerTagValue<std::int32_t, TLongIntTagValue> {
    using TIntegerTagValue::TIntegerTagValue;
    static TLongIntTagValue CreateFromString(std::string_view text);
    constexpr explicit operator std::int32_t() const { return FValue; }
    constexpr explicit operator std::int64_t() const { return FValue; }
    // A missing value stays missing.
    constexpr TLongIntTagValue operator-() const {
        // The negation is done in 64 bits and narrowed back, so -2147483648 gives 2147483648,
        // which narrows to -2147483648 again.
        return FMissingOrInvalid ? *this
                                 : TLongIntTagValue(static_cast<std::int32_t>(
                                       -static_cast<std::int64_t>(FValue)));
    }
};

struct TLongWordTagValue : TIntegerTagValue<std::uint32_t, TLongWordTagValue> {
    using TIntegerTagValue::TIntegerTagValue;
    static TLongWordTagValue CreateFromString(std::string_view text);
    constexpr explicit operator std::uint32_t() const { return FValue; }
    // The 64-bit conversions hold every 32-bit unsigned value, up to 4294967295, exactly.
    constexpr explicit operator std::int64_t() const { return FValue; }
    constexpr explicit operator std::uint64_t() const { return FValue; }
};

struct TWordTagValue : TIntegerTagValue<std::uint16_t, TWordTagValue> {
    using TIntegerTagValue::TIntegerTagValue;
    static TWordTagValue CreateFromString(std::string_view text);
    constexpr explicit operator std::uint16_t() const { return FValue; }
    constexpr explicit operator std::int32_t() const { return FValue; }
    constexpr explicit operator std::int64_t() const { return FValue; }
    constexpr explicit operator std::uint64_t() const { return FValue; }
    // Widening keeps the state.
    constexpr operator TLongIntTagValue() const {
        // Every 16-bit unsigned value fits both wider types, so a valid word keeps its number; a
        // missing one becomes a default missing value holding 0, whatever number it held.
        return FMissingOrInvalid ? TLongIntTagValue() : TLongIntTagValue(FValue);
    }
    constexpr operator TLongWordTagValue() const {
        return FMissingOrInvalid ? TLongWordTagValue() : TLongWordTagValue(FValue);
    }
};

} // namespace Kestrix::Exif
