// The field table's operations: rows, copying columns and cells, undo and
// the check toggle.
#include "pictavo/core/FieldTable.h"

#include <gtest/gtest.h>

namespace Pictavo::Core {
namespace {

// OrigValue is set equal to Value, as in an unedited row read from a file.
TFieldRow Row(std::string name, TTextCell value, TTextCell defaultValue,
              std::optional<bool> checked) {
    return {std::move(name), value, std::move(defaultValue), value, checked};
}

TEST(FieldTableTest, SetRowAppendsUncheckedRowsAndUpdatesExistingOnesIgnoringCase) {
    TFieldTable table;
    // A new row gets an empty default, a false mark and its value as its original.
    table.SetRow("IPTCCity", "Zürich");
    ASSERT_EQ(table.RowCount(), 1u);
    EXPECT_EQ(table.Row(0), (TFieldRow{"IPTCCity", "Zürich", "", "Zürich", false}));
    table.Row(0).DefaultValue = "Paris";
    table.Row(0).Checked = true;
    table.Row(0).Value = "edited";
    // Matching ignores case. The found row keeps the spelling of its name, its default and its
    // mark, and both Value and OrigValue take the new text.
    table.SetRow("iptccity", "Bern");
    ASSERT_EQ(table.RowCount(), 1u);
    EXPECT_EQ(table.Row(0), (TFieldRow{"IPTCCity", "Bern", "Paris", "Bern", true}));
}

TEST(FieldTableTest, CopyColumnTouchesOnlyCheckedPropertyRows) {
    TFieldTable table;
    // Mixes a file-name row, checked rows, an unchecked row, a null-marked row and a null default.
    table.AppendRow(Row("FileName", "a.jpg", "other.jpg", true));
    table.AppendRow(Row("IPTCCity", "Zürich", "Paris", true));
    table.AppendRow(Row("IPTCCredit", "Kept", "Unchecked", false));
    table.AppendRow(Row("IPTCSource", "Kept", "Null mark", std::nullopt));
    table.AppendRow(Row("IPTCHeadline", "Gone", std::nullopt, true));
    table.SetCurrent(3);
    // Only checked rows are copied. The FileName row stays as it was although it is checked, and
    // unchecked or null-marked rows are skipped. The current row goes back to 0.
    table.CopyColumn(TFieldColumn::fcDefaultValue, TFieldColumn::fcValue);
    EXPECT_EQ(table.Row(0).Value, "a.jpg");
    EXPECT_EQ(table.Row(1).Value, "Paris");
    EXPECT_EQ(table.Row(2).Value, "Kept");
    EXPECT_EQ(table.Row(3).Value, "Kept");
    // A null default is copied as null.
    EXPECT_EQ(table.Row(4).Value, std::nullopt);
    EXPECT_EQ(table.Current(), std::optional<std::size_t>(0));

    // Copying back gives row 1 its own Paris again and leaves the unchecked row's default alone.
    table.CopyColumn(TFieldColumn::fcValue, TFieldColumn::fcDefaultValue);
    EXPECT_EQ(table.Row(1).DefaultValue, "Paris");
    EXPECT_EQ(table.Row(2).DefaultValue, "Unchecked");
}

TEST(FieldTableTest, SingleCellCopyWorksOnTheCurrentRowWhateverItsMark) {
    TFieldTable table;
    table.AppendRow(Row("FileName", "a.jpg", "", false));
    table.AppendRow(Row("IPTCCity", "Zürich", "Paris", std::nullopt));
    table.SetCurrent(0);
    // Copies one cell of the current row only, even when that row is unchecked or null-marked, and
    // keeps the row current.
    table.CopyCurrentCell(TCellCopy::ccValueToDefault);
    EXPECT_EQ(table.Row(0).DefaultValue, "a.jpg");
    table.SetCurrent(1);
    table.CopyCurrentCell(TCellCopy::ccDefaultToValue);
    EXPECT_EQ(table.Row(1).Value, "Paris");
    EXPECT_EQ(table.Row(0).Value, "a.jpg");
    EXPECT_EQ(table.Current(), std::optional<std::size_t>(1));
}

TEST(FieldTableTest, UndoRestoresEveryValueFromItsOriginal) {
    TFieldTable table;
    table.SetRow("IPTCCity", "Zürich");
    table.SetRow("IPTCCredit", "Agency");
    // Both rows are edited, one of them to null; Undo copies each OrigValue back and makes the
    // first row current.
    table.Row(0).Value = "Paris";
    table.Row(1).Value = std::nullopt;
    table.SetCurrent(1);
    table.Undo();
    EXPECT_EQ(table.Row(0).Value, "Zürich");
    EXPECT_EQ(table.Row(1).Value, "Agency");
    EXPECT_EQ(table.Current(), std::optional<std::size_t>(0));
}

TEST(FieldTableTest, TheCheckToggleGivesEveryRowTheCurrentRowsNegatedMark) {
    struct TCase {
        std::optional<bool> CurrentMark;
        bool Expected;
    };
    // Null counts as unchecked and so negates to true; the FullFileName row is set like the rest.
    for (const TCase test : {TCase{std::nullopt, true}, TCase{true, false}, TCase{false, true}}) {
        TFieldTable table;
        table.AppendRow(Row("FullFileName", "a", "", false));
        table.AppendRow(Row("IPTCCity", "a", "", true));
        table.AppendRow(Row("IPTCCredit", "a", "", test.CurrentMark));
        table.SetCurrent(2);
        table.ToggleChecked();
        for (const TFieldRow& row : table.Rows()) {
            EXPECT_EQ(row.Checked, test.Expected) << row.Name;
        }
        EXPECT_EQ(table.Current(), std::optional<std::size_t>(0));
    }
}

// With no rows there is no current row, and each operation returns without changing anything.
TEST(FieldTableTest, OperationsOnAnEmptyTableDoNothing) {
    TFieldTable table;
    table.ToggleChecked();
    table.CopyCurrentCell(TCellCopy::ccDefaultToValue);
    table.Undo();
    EXPECT_TRUE(table.Empty());
    EXPECT_EQ(table.Current(), std::nullopt);
}

} // namespace
} // namespace Pictavo::Core
