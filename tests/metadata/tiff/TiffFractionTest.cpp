/*
 * Checks the TIFF rational types, unsigned and signed pairs of 32-bit numerator and denominator.
 * The tests cover parsing from and printing to "n/d" text, building them in lowest terms from
 * fixed-decimal values with range errors, and the quotient and packed 64-bit form. The last test
 * checks element sizes by type code, data-type sets, the well-formed rule for tag info, and
 * load-error sets.
 */
#include "kestrix/BaseUtils.h"
#include "kestrix/TiffUtils.h"

#include <gtest/gtest.h>

using namespace Kestrix::Exif;

namespace {

using WordFraction = TTiffLongWordFraction;
using IntFraction = TTiffLongIntFraction;

} // namespace

TEST(TiffFraction, UnsignedFromAndToText) {
    struct Case {
        const char* text;
        WordFraction parsed;
        const char* printed;
    };
    // A failed parse gives {0, 0} and prints as empty. "3/0" keeps its parts, but a zero
    // denominator still prints as empty. Negative text, text above 32 bits and a second slash all
    // fail.
    const Case cases[] = {
        {"3/4", {3, 4}, "3/4"},
        {"7", {7, 1}, "7"},
        {"4294967295/2", {4294967295u, 2}, "4294967295/2"},
        {"4294967296", {0, 0}, ""},
        {"1/x", {0, 0}, ""},
        {"-1/3", {0, 0}, ""},
        {"", {0, 0}, ""},
        {"3/0", {3, 0}, ""},
        {"0/5", {0, 5}, "0/5"},
        {"1/2/3", {0, 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const WordFraction fraction = WordFraction::CreateFromString(c.text);
        EXPECT_EQ(fraction, c.parsed);
        EXPECT_EQ(fraction.AsString(), c.printed);
    }
}

TEST(TiffFraction, SignedFromAndToText) {
    struct Case {
        const char* text;
        IntFraction parsed;
        const char* printed;
    };
    // Either part may carry the sign. INT32_MIN parses, while 2147483648 overflows and gives {0,
    // 0}.
    const Case cases[] = {
        {"-1/3", {-1, 3}, "-1/3"},
        {"5/-2", {5, -2}, "5/-2"},
        {"-7", {-7, 1}, "-7"},
        {"2147483648/1", {0, 0}, ""},
        {"-2147483648/7", {INT32_MIN, 7}, "-2147483648/7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const IntFraction fraction = IntFraction::CreateFromString(c.text);
        EXPECT_EQ(fraction, c.parsed);
        EXPECT_EQ(fraction.AsString(), c.printed);
    }
}

TEST(TiffFraction, FromFixedDecimalReduces) {
    struct Case {
        double value;
        std::int64_t numerator;
        std::int64_t denominator;
    };
    // The fixed decimal has four decimal places, so 2.5 becomes 25000/10000, which reduces by 5000
    // to 5/2. 0.0001 stays 1/10000.
    const Case cases[] = {
        {2.5, 5, 2}, {0, 0, 1}, {0.0001, 1, 10000}, {3, 3, 1}, {1.25, 5, 4}, {-0.5, -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const IntFraction signedFraction = IntFraction::Create(TFixedDecimal::FromDouble(c.value));
        EXPECT_EQ(signedFraction.Numerator, c.numerator);
        EXPECT_EQ(signedFraction.Denominator, c.denominator);
        // Only non-negative values are checked against the unsigned type.
        if (c.numerator >= 0) {
            const WordFraction fraction = WordFraction::Create(TFixedDecimal::FromDouble(c.value));
            EXPECT_EQ(fraction.Numerator, c.numerator);
            EXPECT_EQ(fraction.Denominator, c.denominator);
        }
    }
    // Parts that do not fit the 32-bit type.
    EXPECT_THROW(WordFraction::Create(TFixedDecimal::FromDouble(-0.5)), ERangeError);
    // 42949672960001 / 10000 has no common factor, so the numerator needs more than 32 bits.
    EXPECT_THROW(WordFraction::Create(TFixedDecimal{42949672960001}), ERangeError);
    // 42949672950000 / 10000 reduces to 4294967295/1, which fits unsigned but exceeds INT32_MAX on
    // the next line.
    EXPECT_NO_THROW(WordFraction::Create(TFixedDecimal{42949672950000}));
    EXPECT_THROW(IntFraction::Create(TFixedDecimal{42949672950000}), ERangeError);
    EXPECT_THROW(IntFraction::Create(TFixedDecimal{INT64_MIN}), ERangeError);
    // 1e300 cannot be scaled into the 64-bit fixed-decimal value.
    EXPECT_THROW(TFixedDecimal::FromDouble(1e300), ERangeError);
}

TEST(TiffFraction, QuotientAndPackedValue) {
    EXPECT_EQ(WordFraction(1, 4).Quotient(), 0.25L);
    // A zero denominator gives a quotient of 0 instead of dividing, and it counts as missing or
    // invalid, as a default-constructed fraction does.
    EXPECT_EQ(WordFraction(1, 0).Quotient(), 0.0L);
    EXPECT_EQ(IntFraction(-3, 2).Quotient(), -1.5L);
    EXPECT_TRUE(WordFraction(1, 0).MissingOrInvalid());
    EXPECT_TRUE(WordFraction().MissingOrInvalid());

    const IntFraction fraction(-1, 3);
    // The denominator takes the high 32 bits and the numerator the low 32 bits, with -1 stored as
    // 0xFFFFFFFF.
    EXPECT_EQ(fraction.GetPackedValue(), 0x00000003FFFFFFFFull);
    WordFraction unpacked;
    unpacked.SetPackedValue(0x0000000200000001ull);
    EXPECT_EQ(unpacked, WordFraction(1, 2));
}

TEST(TiffTypes, ElementSizesSetsAndWellFormedEntries) {
    // The sizes are indexed by TIFF type code. Codes 0, 14 and 15 have no size.
    const int sizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8, 4, 0, 0};
    for (std::uint16_t code = 0; code < 16; ++code) {
        EXPECT_EQ(TiffElementSize(static_cast<TTiffDataType>(code)), sizes[code]) << code;
    }
    TTiffDataTypes types = {TTiffDataType::tdShort};
    types.Include(TTiffDataType::tdLong);
    EXPECT_TRUE(types.Contains(TTiffDataType::tdLong));
    types.Exclude(TTiffDataType::tdShort);
    EXPECT_FALSE(types.Contains(TTiffDataType::tdShort));
    // Code 16 lies outside the 16-bit set, so it is never contained, even with every bit set.
    EXPECT_FALSE(TTiffDataTypes::FromBits(0xFFFF).Contains(static_cast<TTiffDataType>(16)));
    EXPECT_TRUE(TTiffDataTypes().Empty());

    TTiffTagInfo info;
    info.DataType = TTiffDataType::tdDouble;
    // 268435455 DOUBLEs need 8 bytes each, which still fits below 2^31.
    info.ElementCount = 268435455; // 2147483640 bytes
    EXPECT_TRUE(info.IsWellFormed());
    info.ElementCount = 268435456; // 2^31 bytes
    EXPECT_FALSE(info.IsWellFormed());
    // A tag that is not well formed reports a data size of 0.
    EXPECT_EQ(info.DataSize(), 0);
    // A count of -1 marks an entry as malformed.
    info.ElementCount = -1;
    EXPECT_FALSE(info.IsWellFormed());

    TMetadataLoadErrors errors;
    EXPECT_TRUE(errors.Empty());
    errors.Include(TMetadataLoadError::leBadOffset);
    EXPECT_TRUE(errors.Contains(TMetadataLoadError::leBadOffset));
    EXPECT_FALSE(errors.Contains(TMetadataLoadError::leBadTagCount));
    errors.Exclude(TMetadataLoadError::leBadOffset);
    EXPECT_TRUE(errors.Empty());
}
