/*
 * Checks the text helpers: conversion between UTF-8, UTF-16 and the Windows-1252 code page; repair
 * of invalid UTF-8; hex output; integer and float parsing and printing in the invariant locale;
 * and the printf-style Format. Each test feeds fixed inputs and compares the result with the exact
 * expected bytes.
 */
#include "kestrix/platform/Text.h"

#include "kestrix/BaseUtils.h"

#include <gtest/gtest.h>

using namespace Kestrix::Exif;

namespace {
// The three-byte UTF-8 form of U+FFFD. The cases below build their expected output from copies of
// it, one for each invalid unit.
const std::string Replacement = "\xEF\xBF\xBD";
}

TEST(Text, UTF8AndUTF16RoundTrip) {
    // The last character needs a surrogate pair. U+1F600 minus 0x10000 is 0xF600. Its top ten
    // bits, 0x3D, give 0xD83D, and its low ten bits, 0x200, give 0xDE00, as the next check
    // expects.
    const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"; // A é € 😀
    const std::u16string units = UTF8ToUTF16(text);
    EXPECT_EQ(units, (std::u16string{u'A', 0xE9, 0x20AC, 0xD83D, 0xDE00}));
    EXPECT_EQ(UTF16ToUTF8(units), text);
}

TEST(Text, InvalidInputBecomesReplacementCharacters) {
    struct Case {
        std::string bytes;
        std::string expected;
    };
    // The counts follow the maximal-subpart rule. C0 can never start a sequence, so each of its
    // two bytes is replaced. ED may not be followed by A0, and F4 may not be followed by 90, so
    // every byte there is replaced alone. E2 82 is a valid but cut-off prefix, so it is replaced
    // once.
    const Case cases[] = {
        {"a\xFF"
         "b",
         "a" + Replacement + "b"},
        {"\xC3", Replacement},                                     // truncated sequence
        {"\xC0\xAF", Replacement + Replacement},                   // overlong
        {"\xED\xA0\x80", Replacement + Replacement + Replacement}, // encoded surrogate
        {"\xF4\x90\x80\x80", Replacement + Replacement + Replacement + Replacement}, // > U+10FFFF
        {"\xE2\x82", Replacement},  // maximal subpart counts once
        {Replacement, Replacement}, // a real U+FFFD is valid
    };
    for (const auto& c : cases) {
        // The hex dump of the input shows which case failed.
        EXPECT_EQ(SanitizeUTF8(c.bytes), c.expected) << BytesToHex(c.bytes.data(), c.bytes.size());
        // Both repair paths must agree. IsValidUTF8 holds only for the case that is already a real
        // U+FFFD.
        EXPECT_EQ(UTF8BytesToText(c.bytes.data(), c.bytes.size()), c.expected);
        EXPECT_EQ(IsValidUTF8(c.bytes), c.bytes == Replacement);
    }
    // An unpaired high surrogate at the end and an unpaired low surrogate at the start each become
    // one replacement character.
    EXPECT_EQ(UTF16ToUTF8(std::u16string{u'x', 0xD800}), "x" + Replacement);
    EXPECT_EQ(UTF16ToUTF8(std::u16string{0xDC00, u'y'}), Replacement + "y");
}

TEST(Text, Windows1252) {
    EXPECT_EQ(UTF8ToAnsi("caf\xC3\xA9 \xE2\x82\xAC \xE2\x80\x9C"), "caf\xE9 \x80 \x93");
    // Each code point with no byte in the code page becomes a single '?', so a three-byte and a
    // four-byte sequence give two characters.
    EXPECT_EQ(UTF8ToAnsi("\xE4\xB8\xAD\xF0\x9F\x98\x80"), "??"); // not in the code page
    EXPECT_EQ(AnsiToUTF8("caf\xE9 \x80 \x9F"), "caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8");
    // 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no Windows-1252 character. They map to the C1 control
    // with the same value, so the round trip on the next line gets them back unchanged.
    EXPECT_EQ(AnsiToUTF8("\x81"), "\xC2\x81"); // undefined byte kept as its C1 control
    EXPECT_EQ(UTF8ToAnsi(AnsiToUTF8("\x81\x8D\x8F\x90\x9D")), "\x81\x8D\x8F\x90\x9D");
    EXPECT_TRUE(IsASCII("plain text"));
    EXPECT_FALSE(IsASCII("caf\xE9"));
}

TEST(Text, BytesToHex) {
    const std::uint8_t bytes[] = {0x00, 0xAB, 0x5F};
    // Output is two uppercase digits per byte, leading zeros included. Only the first count bytes
    // are read, and zero bytes gives an empty string.
    EXPECT_EQ(BytesToHex(bytes, 2), "00AB");
    EXPECT_EQ(BytesToHex(bytes, 3), "00AB5F");
    EXPECT_EQ(BytesToHex(bytes, 0), "");
}

TEST(Text, IntegerParsing) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> expected;
    };
    // Whitespace around the number is allowed but not inside it. The '$' and "0x" prefixes switch
    // to hex. "$FFFFFFFF" gives -1, so hex is taken as a 32-bit pattern, while decimal 2147483648
    // is out of range.
    const Case cases[] = {
        {"0", 0},
        {"-17", -17},
        {" +42 ", 42},
        {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"$FF", 255},
        {"0x10", 16},
        {"$FFFFFFFF", -1},
        {"", std::nullopt},
        {"12a", std::nullopt},
        {"-", std::nullopt},
        {"1 2", std::nullopt},
        {"0x", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TryStrToInt(c.text), c.expected) << c.text;
    }
    EXPECT_EQ(TryStrToInt64("4294967296"), 4294967296LL);
    EXPECT_EQ(TryStrToInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_EQ(TryStrToInt64("9223372036854775808"), std::nullopt);
    // StrToInt throws instead of returning empty, and its message quotes the input.
    try {
        StrToInt("abc");
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.GetMessage(), "'abc' is not a valid integer value");
    }
}

TEST(Text, FloatTextInTheInvariantLocale) {
    struct Case {
        double value;
        const char* text;
    };
    // Up to 15 significant digits are printed, as 1/3 shows. 1e14 still prints in full but 1e15
    // switches to exponent form. Small values such as 1.5e-7 also use an exponent with no plus
    // sign or leading zeros.
    const Case cases[] = {
        {0.0, "0"},
        {1.0, "1"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.0 / 3, "0.333333333333333"},
        {123456.75, "123456.75"},
        {1e20, "1E20"},
        {1.5e-7, "1.5E-7"},
        {0.00001, "0.00001"},
        {1e14, "100000000000000"},
        {1e15, "1E15"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FloatToStr(c.value), c.text);
        // Parsing the printed text and printing it again must give the same text.
        EXPECT_EQ(FloatToStr(*TryStrToFloat(c.text)), c.text);
    }
    // Only '.' is a decimal separator, "inf" is refused, and surrounding blanks are trimmed.
    EXPECT_EQ(TryStrToFloat("1,5"), std::nullopt);
    EXPECT_EQ(TryStrToFloat("inf"), std::nullopt);
    EXPECT_EQ(TryStrToFloat(" 2.5 "), 2.5);
    EXPECT_THROW(StrToFloat("x"), EConvertError);
}

TEST(Text, FormatTakesStringsAndNumbers) {
    EXPECT_EQ(Format("%s=%d (%.2f)", std::string("a"), 5, 1.5), "a=5 (1.50)");
    // A precision on %d pads with zeros, as in the date-like "0007:03".
    EXPECT_EQ(Format("%.4d:%.2d", 7, 3), "0007:03");
    EXPECT_EQ(Format(""), "");
}
