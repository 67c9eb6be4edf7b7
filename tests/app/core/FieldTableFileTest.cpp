// The field-table file: the byte layout as written, reading it back, and
// reading damaged and hostile files.
#include "pictavo/core/FieldTableFile.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace Pictavo::Core {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Takes the text's bytes as they stand, with no terminator and no re-encoding, so a literal like
// "Z\xFCrich" yields exactly those six bytes.
Bytes ToBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Lets expected files be spelled as a sum of pieces in file order; a is taken by value, so the
// left operand is extended and returned.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Little-endian 32-bit integer in which byte i holds bits 8i to 8i+7, so Int32(300) is {0x2C,
// 0x01, 0, 0}; the cast to unsigned keeps the two's-complement pattern, so Int32(-1) is four 0xFF
// bytes.
Bytes Int32(std::int32_t value) {
    Bytes bytes(4);
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] =
            static_cast<std::uint8_t>(static_cast<std::uint32_t>(value) >> (8 * i));
    }
    return bytes;
}

// Little-endian 16-bit word, low byte first.
Bytes Word(std::uint16_t value) {
    return {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
}

// One column descriptor: the width, the type word, the name's length counting its zero byte, then
// the name and that zero byte; "Name" takes 4+2+2+4+1 = 13 bytes.
Bytes Descriptor(std::int32_t width, std::uint16_t type, std::string_view name) {
    return Int32(width) + Word(type) + Word(static_cast<std::uint16_t>(name.size() + 1)) +
           ToBytes(name) + Bytes{0};
}

// A present text cell is flag byte 1, a 32-bit byte count and then the bytes with no terminator; a
// null text cell is the single byte 0, as the null-cell test shows.
Bytes TextValue(std::string_view text) {
    return Bytes{1} + Int32(static_cast<std::int32_t>(text.size())) + ToBytes(text);
}

// The three letters "Ver" followed by eight bytes that the reader checks as the version; the
// hostile-file cases show that other eight-byte values are refused.
const Bytes Header = ToBytes("Ver") + Bytes{0x8F, 0xC2, 0xF5, 0x28, 0x5C, 0x8F, 0xFE, 0x3F};

// Writes the header, the column count and then each descriptor in order; an empty list gives a
// valid file with no columns.
Bytes HeaderWithColumns(const std::vector<Bytes>& descriptors) {
    Bytes bytes = Header + Int32(static_cast<std::int32_t>(descriptors.size()));
    for (const Bytes& descriptor : descriptors) {
        bytes = bytes + descriptor;
    }
    return bytes;
}

// The five columns the writer emits, in this order; their sizes 13+14+21+18+16 plus the 15 header
// and count bytes give the 97 bytes an empty table writes.
const Bytes TableDescriptors = HeaderWithColumns({
    Descriptor(200, 1, "Name"),
    Descriptor(2000, 1, "Value"),
    Descriptor(2500, 1, "DefaultValue"),
    Descriptor(2500, 1, "OrigValue"),
    Descriptor(2, 5, "Checked"),
});

// All five cells are given separately, so OrigValue can differ from Value.
TFieldRow Row(std::string name, TTextCell value, TTextCell defaultValue, TTextCell origValue,
              std::optional<bool> checked) {
    return {std::move(name), std::move(value), std::move(defaultValue), std::move(origValue),
            checked};
}

// Covers a plain row, a text that fits Windows-1252, a CRLF list with a null default and a null
// mark, and text that only UTF-8 can hold with a null original.
TFieldTable SampleTable() {
    TFieldTable table;
    table.AppendRow(Row("FullFileName", "/p/a.jpg", "", "/p/a.jpg", false));
    table.AppendRow(Row("IPTCCity", "Zürich", "Paris", "Zürich", true));
    table.AppendRow(Row("SDAKeywords", "a\r\nb\r\n", std::nullopt, "a\r\nb\r\n", std::nullopt));
    table.AppendRow(Row("IPTCHeadline", "Łódź — 東京", "", std::nullopt, false));
    return table;
}

// Keeps only the table and drops the truncation flag, for files that are whole.
TFieldTable Read(const Bytes& bytes) {
    return ReadFieldTable(bytes).Table;
}

TEST(FieldTableFileTest, AnEmptyTableIsTheHeaderAndTheFiveDescriptors) {
    const Bytes written = WriteFieldTable(TFieldTable()).Bytes;
    // 11 header bytes, 4 count bytes and 82 descriptor bytes.
    EXPECT_EQ(written.size(), 97u);
    EXPECT_EQ(written, TableDescriptors);
}

TEST(FieldTableFileTest, TheFileNameRowIsWrittenByteForByte) {
    TFieldTable table;
    table.AppendRow(Row("FileName", "a.jpg", "", "a.jpg", true));
    // Cells follow the descriptor order Name, Value, DefaultValue, OrigValue, Checked; a present
    // boolean is flag 1 followed by a 16-bit word, so true is {1, 1, 0}.
    const Bytes expected = TableDescriptors + TextValue("FileName") + TextValue("a.jpg") +
                           TextValue("") + TextValue("a.jpg") + Bytes{1, 1, 0};
    EXPECT_EQ(WriteFieldTable(table).Bytes, expected);
}

TEST(FieldTableFileTest, NullCellsAndMarksAreWrittenAsTheirFlags) {
    TFieldTable table;
    table.AppendRow(Row("X", std::nullopt, std::nullopt, std::nullopt, std::nullopt));
    table.AppendRow(Row("Y", std::nullopt, std::nullopt, std::nullopt, false));
    // Each null text cell takes one 0 byte, while a boolean always takes three bytes: {0, 0, 0}
    // for null and {1, 0, 0} for false.
    const Bytes expected = TableDescriptors + TextValue("X") + Bytes{0, 0, 0} + Bytes{0, 0, 0} +
                           TextValue("Y") + Bytes{0, 0, 0} + Bytes{1, 0, 0};
    EXPECT_EQ(WriteFieldTable(table).Bytes, expected);
}

TEST(FieldTableFileTest, TextIsWindows1252WhereItFitsAndUTF8Otherwise) {
    TFieldTable table;
    table.AppendRow(Row("A", "Zürich", std::nullopt, std::nullopt, std::nullopt));
    table.AppendRow(Row("B", "Łódź", std::nullopt, std::nullopt, std::nullopt));
    // Null DefaultValue, OrigValue and Checked after each value.
    const Bytes nulls{0, 0, 0, 0, 0};
    // "Zürich" fits Windows-1252 and is stored in six bytes, with ü as 0xFC; "Łódź" holds Ł, which
    // Windows-1252 lacks, so it is stored as its UTF-8 bytes and its count is the UTF-8 byte
    // count.
    const Bytes expected = TableDescriptors + TextValue("A") + TextValue("Z\xFCrich") + nulls +
                           TextValue("B") + TextValue("Łódź") + nulls;
    EXPECT_EQ(WriteFieldTable(table).Bytes, expected);
}

TEST(FieldTableFileTest, ATableReadsBackAsWritten) {
    const TFieldTable table = SampleTable();
    const TFieldTableRead read = ReadFieldTable(WriteFieldTable(table).Bytes);
    EXPECT_FALSE(read.Truncated);
    EXPECT_EQ(read.Table.Rows(), table.Rows());
    // Reading a non-empty table makes its first row current.
    EXPECT_EQ(read.Table.Current(), std::optional<std::size_t>(0));
}

// Every cut of a file keeps the rows that are whole and drops the rest; a cut
// in the header or a descriptor leaves the table empty.
TEST(FieldTableFileTest, AFileCutAnywhereKeepsTheWholeRowsBeforeTheCut) {
    const TFieldTable table = SampleTable();
    const Bytes whole = WriteFieldTable(table).Bytes;
    // rowEnds[k] is the size of the file that holds the first k+1 rows, found by writing each
    // growing prefix of the table.
    std::vector<std::size_t> rowEnds;
    TFieldTable prefix;
    for (const TFieldRow& row : table.Rows()) {
        prefix.AppendRow(row);
        rowEnds.push_back(WriteFieldTable(prefix).Bytes.size());
    }
    // Tries every size short of the whole file. Size 0 is an empty file; size 96, for example,
    // lacks only the last descriptor's zero byte, so it reads no rows and sets Truncated.
    for (std::size_t size = 0; size < whole.size(); ++size) {
        SCOPED_TRACE(size);
        const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
        const TFieldTableRead read = ReadFieldTable(cut);
        std::size_t wholeRows = 0;
        // Counts the rows whose last byte lies inside the cut.
        while (wholeRows < rowEnds.size() && rowEnds[wholeRows] <= size) {
            ++wholeRows;
        }
        ASSERT_EQ(read.Table.RowCount(), wholeRows);
        // A cut that falls exactly at the end of the descriptors or at the end of a row reads as a
        // complete, shorter file, so only cuts elsewhere report truncation.
        const bool atBoundary = size == 0 || size == TableDescriptors.size() ||
                                (wholeRows > 0 && rowEnds[wholeRows - 1] == size);
        EXPECT_EQ(read.Truncated, !atBoundary);
        for (std::size_t i = 0; i < wholeRows; ++i) {
            EXPECT_EQ(read.Table.Row(i), table.Row(i));
        }
    }
}

TEST(FieldTableFileTest, ColumnsAreMatchedByNameIgnoringCaseAndExtraColumnsSkipped) {
    // "value" in lower case, an extra text and an extra boolean column, no
    // DefaultValue, OrigValue or Checked column.
    const Bytes bytes =
        HeaderWithColumns({Descriptor(10, 1, "Extra"), Descriptor(200, 1, "NAME"),
                           Descriptor(2, 5, "Flag"), Descriptor(2000, 1, "value")}) +
        TextValue("skipped") + TextValue("IPTCCity") + Bytes{1, 1, 0} + TextValue("Paris");
    // Extra's text "skipped" has to be stepped over to reach Name, and Flag's {1, 1, 0} to reach
    // Value; the columns the file lacks read as null.
    const TFieldTable table = Read(bytes);
    ASSERT_EQ(table.RowCount(), 1u);
    EXPECT_EQ(table.Row(0), Row("IPTCCity", "Paris", std::nullopt, std::nullopt, std::nullopt));
}

TEST(FieldTableFileTest, TextLongerThanItsColumnKeepsTheColumnsWidth) {
    // Name is 3 bytes wide and Value 4. The reader keeps the first width bytes but steps over the
    // whole stored text, so "IPTCCity" reads as "IPT" and the second row still starts at the right
    // byte.
    const Bytes bytes = HeaderWithColumns({Descriptor(3, 1, "Name"), Descriptor(4, 1, "Value")}) +
                        TextValue("IPTCCity") + TextValue("Paris") + TextValue("ab") +
                        TextValue("");
    const TFieldTable table = Read(bytes);
    ASSERT_EQ(table.RowCount(), 2u);
    EXPECT_EQ(table.Row(0).Name, "IPT");
    EXPECT_EQ(table.Row(0).Value, "Pari");
    EXPECT_EQ(table.Row(1).Name, "ab");
    EXPECT_EQ(table.Row(1).Value, "");
}

TEST(FieldTableFileTest, ValuesReadAsUTF8OnlyWhenTheyAreValidUTF8WithNonASCIIBytes) {
    // Four one-column rows: Windows-1252 bytes, valid UTF-8, plain ASCII, and a lone 0xC3 lead
    // byte that is not valid UTF-8.
    const Bytes bytes = HeaderWithColumns({Descriptor(200, 1, "Name")}) + TextValue("Z\xFCrich") +
                        TextValue("Zürich") + TextValue("plain") + TextValue("\xC3");
    const TFieldTable table = Read(bytes);
    ASSERT_EQ(table.RowCount(), 4u);
    // A 0xFC byte followed by 'r' is not valid UTF-8, so it is read as the Windows-1252 ü.
    EXPECT_EQ(table.Row(0).Name, "Zürich");
    EXPECT_EQ(table.Row(1).Name, "Zürich");
    EXPECT_EQ(table.Row(2).Name, "plain");
    // The lone 0xC3 fails as UTF-8 and falls back to Windows-1252, where it is Ã.
    EXPECT_EQ(table.Row(3).Name, "Ã");
}

TEST(FieldTableFileTest, ShortFilesAndTablesWithoutColumnsLoadEmpty) {
    struct TCase {
        const char* What;
        Bytes File;
        bool Truncated;
    };
    // A cut anywhere in the header or in a descriptor leaves no table and sets Truncated. An empty
    // file, and a file with zero columns, read as empty without the flag, even with bytes after
    // the count. A count of 7 with a single descriptor counts only as a cut, unlike the huge count
    // in the hostile cases.
    const TCase cases[] = {
        {"no bytes", {}, false},
        {"two bytes", ToBytes("Ve"), true},
        {"a cut version", ToBytes("Ver") + Bytes{0x8F, 0xC2}, true},
        {"a cut column count", Header + Bytes{5, 0}, true},
        {"no columns", Header + Int32(0) + TextValue("ignored"), false},
        {"a count beyond the descriptors", Header + Int32(7) + Descriptor(200, 1, "Name"), true},
        {"a descriptor cut in its name",
         Header + Int32(1) + Int32(200) + Word(1) + Word(5) + ToBytes("Na"), true},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.What);
        const TFieldTableRead read = ReadFieldTable(test.File);
        EXPECT_TRUE(read.Table.Empty());
        EXPECT_EQ(read.Truncated, test.Truncated);
    }
}

TEST(FieldTableFileTest, HostileFilesRaiseTheDataIsIncorrect) {
    const Bytes name = Descriptor(200, 1, "Name");
    // Every byte after "Ver" is set to 0xFF; the case below names this a version that is no
    // number.
    Bytes nan = Header;
    std::fill(nan.begin() + 3, nan.end(), 0xFF);
    // The name length 5 is followed by "Names", so the fifth byte is 's' where the zero byte must
    // stand.
    Bytes unterminated = Header + Int32(1) + Int32(200) + Word(1) + Word(5) + ToBytes("Names");
    // All 300 name bytes are present, so the refusal comes from the length itself and not from a
    // cut.
    Bytes longName = Header + Int32(1) + Int32(200) + Word(1) + Word(300) + Bytes(300, 'x');
    struct TCase {
        const char* What;
        Bytes File;
    };
    // Each case must throw EDataIncorrect rather than return a truncated table: a wrong signature
    // or version, counts or widths out of range, bad name lengths, an unknown type, a known column
    // with the wrong type, or text and boolean flag bytes of 2 and 7.
    const TCase cases[] = {
        {"no signature (an older layout)", ToBytes("XYZ") + Int32(0)},
        {"an older version", ToBytes("Ver") + Bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F} + Int32(0)},
        {"a version that is no number", nan + Int32(0)},
        {"a negative column count", Header + Int32(-1)},
        {"a huge column count", Header + Int32(0x7FFFFFFF) + name},
        {"a negative width", HeaderWithColumns({Descriptor(-1, 1, "Name")})},
        {"a name length of 0", Header + Int32(1) + Int32(200) + Word(1) + Word(0)},
        {"a name length of 300", longName},
        {"a name without its zero byte", unterminated},
        {"an unknown type", HeaderWithColumns({Descriptor(4, 3, "Name")})},
        {"a column of the wrong type", HeaderWithColumns({Descriptor(2, 5, "Value")})},
        {"a negative text count", HeaderWithColumns({name}) + Bytes{1} + Int32(-5)},
        {"a text flag of 2", HeaderWithColumns({name}) + Bytes{2} + Int32(0)},
        {"a boolean flag of 7", HeaderWithColumns({Descriptor(2, 5, "Checked")}) + Bytes{7, 1, 0}},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.What);
        try {
            ReadFieldTable(test.File);
            ADD_FAILURE() << "no error";
        } catch (const EDataIncorrect& error) {
            EXPECT_STREQ(error.what(), "The data is incorrect");
        }
    }
}

TEST(FieldTableFileTest, AFileOfMoreRowsThanATableHoldsIsRefused) {
    Bytes bytes = HeaderWithColumns({Descriptor(2, 5, "Checked")});
    // Each row is a null boolean of three bytes, so the file is whole and the refusal comes from
    // the number of rows alone.
    for (int i = 0; i < 70000; ++i) {
        bytes.insert(bytes.end(), {0, 0, 0});
    }
    EXPECT_THROW(ReadFieldTable(bytes), EDataIncorrect);
}

TEST(FieldTableFileTest, CutDefaultsAndEditsAreReportedAndUneditedValuesStayUnchanged) {
    // 2600 bytes exceed the width of every text column; 2100 exceeds Value's 2000 but not the 2500
    // of the other two.
    const std::string caption(2600, 'c');
    const std::string edited(2100, 'e');
    TFieldTable table;
    table.AppendRow(Row("IPTCCaptionOrAbstract", caption, caption, caption, true));
    table.AppendRow(Row("IPTCHeadline", edited, "", "old", true));
    const TFieldTableImage image = WriteFieldTable(table);
    // Only two cells are reported. The caption row's Value equals its OrigValue, so cutting them
    // is no edit, but its DefaultValue is cut to 2500. The headline's Value differs from its
    // original and is cut to 2000.
    ASSERT_EQ(image.CutCells.size(), 2u);
    EXPECT_EQ(image.CutCells[0].RowName, "IPTCCaptionOrAbstract");
    EXPECT_EQ(image.CutCells[0].ColumnName, "DefaultValue");
    EXPECT_EQ(image.CutCells[0].Width, 2500u);
    EXPECT_EQ(image.CutCells[1].RowName, "IPTCHeadline");
    EXPECT_EQ(image.CutCells[1].ColumnName, "Value");
    const TFieldTable read = Read(image.Bytes);
    // The value the file held is cut like its original, so the row does not
    // read as an edit that would shorten the file's caption.
    EXPECT_EQ(read.Row(0).Value, std::string(2000, 'c'));
    // OrigValue reads back at Value's 2000 bytes, not at the 2500 of its own column.
    EXPECT_EQ(read.Row(0).OrigValue, read.Row(0).Value);
    EXPECT_EQ(read.Row(0).DefaultValue, std::string(2500, 'c'));
    EXPECT_EQ(read.Row(1).Value, std::string(2000, 'e'));
}

} // namespace
} // namespace Pictavo::Core
