// Text in the field-table file: Windows-1252 where it fits, UTF-8 where it
// does not, and always read back as written.
#include "pictavo/core/TableText.h"

#include <gtest/gtest.h>

namespace Pictavo::Core {
namespace {

TEST(TableTextTest, EncodesInTheCodePageThatReadsBackUnchanged) {
    struct TCase {
        const char* Text;
        std::string Bytes;
    };
    const TCase cases[] = {
        {"", ""},
        {"plain ASCII", "plain ASCII"},
        {"Zürich © € …", "Z\xFCrich \xA9 \x80 \x85"},
        // Not in Windows-1252: stored as UTF-8.
        {"Łódź", "Łódź"},
        {"東京", "東京"},
        // In Windows-1252, but its bytes (C3 A9) would read as UTF-8 "é".
        {"Ã©", "Ã©"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Text);
        const TEncodedTableText encoded = EncodeTableText(test.Text, 100);
        EXPECT_EQ(encoded.Bytes, test.Bytes);
        EXPECT_FALSE(encoded.Cut);
        EXPECT_EQ(DecodeTableText(encoded.Bytes), test.Text);
    }
}

TEST(TableTextTest, CutsAtTheWidthOnACharacterBoundary) {
    struct TCase {
        const char* Text;
        std::size_t Width;
        std::string Bytes;
        bool Cut;
    };
    const TCase cases[] = {
        {"abcdef", 6, "abcdef", false},
        {"abcdef", 4, "abcd", true},
        {"üüü", 2, "\xFC\xFC", true},
        // "東" takes three bytes: a width of 4 keeps one character.
        {"東京", 4, "東", true},
        {"東京", 2, "", true},
        {"aŁ", 2, "a", true},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Text);
        const TEncodedTableText encoded = EncodeTableText(test.Text, test.Width);
        EXPECT_EQ(encoded.Bytes, test.Bytes);
        EXPECT_EQ(encoded.Cut, test.Cut);
    }
}

TEST(TableTextTest, InvalidUTF8InMemoryIsStoredAsReplacementCharacters) {
    const TEncodedTableText encoded = EncodeTableText("a\xFF", 10);
    EXPECT_EQ(DecodeTableText(encoded.Bytes), "a\xEF\xBF\xBD");
}

} // namespace
} // namespace Pictavo::Core
