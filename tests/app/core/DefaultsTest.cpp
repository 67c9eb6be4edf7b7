// Editing defaults without a loaded file.
#include "pictavo/core/Defaults.h"

#include "CoreTestSupport.h"
#include "pictavo/core/Workflow.h"

namespace Pictavo::Core::Testing {
namespace {

using DefaultsTest = CoreTest;

// EnsureStandardRows on an empty table gives the row names of a first load in the same order, all
// unchecked, so a later load fills those rows and the table ends equal to one loaded directly.
TEST_F(DefaultsTest, TheStandardRowsComeInTheOrderOfAFirstLoad) {
    TFieldTable made;
    EnsureStandardRows(made);
    TFieldTable loaded;
    LoadFile(loaded, Copy("sample.jpg"));
    ASSERT_EQ(made.RowCount(), loaded.RowCount());
    for (std::size_t i = 0; i < made.RowCount(); ++i) {
        EXPECT_EQ(made.Row(i).Name, loaded.Row(i).Name);
        EXPECT_EQ(made.Row(i).Checked, false);
    }
    // A later load fills the same rows.
    LoadFile(made, Copy("sample.jpg"));
    EXPECT_EQ(made, loaded);
}

// Starts with one row; after a default on it and a list default on a row it lacks, the table holds
// 71 rows and IPTCCity keeps its place, value and original.
TEST(DefaultsEditTest, SettingADefaultChecksItsRowAndKeepsOtherRows) {
    TFieldTable table;
    table.AppendRow({"IPTCCity", "Zürich", "", "Zürich", false});
    SetDefault(table, "IPTCCity", "Paris");
    SetDefaultList(table, "SDAKeywords", {"lake", "", "sunset"});
    EXPECT_EQ(table.RowCount(), 71u);
    EXPECT_EQ(table.Row(0), (TFieldRow{"IPTCCity", "Zürich", "Paris", "Zürich", true}));
    const TFieldRow* keywords = table.FindRow("SDAKeywords");
    // Each list item gets a CRLF after it, and the empty item stays as an empty line.
    EXPECT_EQ(keywords->DefaultValue, "lake\r\n\r\nsunset\r\n");
    EXPECT_EQ(keywords->Checked, true);
    SetChecked(table, "SDAKeywords", false);
    EXPECT_EQ(keywords->Checked, false);
    // Hidden, unshown, unlisted and wrongly cased names all throw EPropertyError.
    for (const char* name : {"IPTCUrgency", "DTTVDateCreated", "FileName", "iptccity"}) {
        EXPECT_THROW(SetDefault(table, name, "x"), Kestrix::Exif::EPropertyError) << name;
    }
}

} // namespace
} // namespace Pictavo::Core::Testing
