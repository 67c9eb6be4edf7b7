// A list property shown as one text of lines.
#include "pictavo/core/ListText.h"

#include <gtest/gtest.h>

namespace Pictavo::Core {
namespace {

using TList = std::vector<std::string>;

// Each element, the last one included, ends in CRLF, so a list of one empty element is "\r\n" and
// differs from the empty list.
TEST(ListTextTest, JoinsEveryElementWithCRLF) {
    EXPECT_EQ(JoinListText({}), "");
    EXPECT_EQ(JoinListText({"a", "b"}), "a\r\nb\r\n");
    EXPECT_EQ(JoinListText({""}), "\r\n");
}

TEST(ListTextTest, SplitsAtAnyLineEnd) {
    struct TCase {
        const char* Text;
        TList Elements;
    };
    // CRLF, LF and CR each end a line. LF followed by CR is two line ends with an empty element
    // between them. A final line end adds no element.
    const TCase cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\n\rb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"a\r\n\r\n", {"a", ""}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Text);
        EXPECT_EQ(SplitListText(test.Text), test.Elements);
    }
}

TEST(ListTextTest, JoinedListsSplitBackToThemselves) {
    // The round trip holds because every joined element ends in CRLF, empty ones at either end
    // included.
    for (const TList& list : {TList{}, TList{"a", "b"}, TList{"", "x", ""}, TList{"only"}}) {
        EXPECT_EQ(SplitListText(JoinListText(list)), list);
    }
}

} // namespace
} // namespace Pictavo::Core
