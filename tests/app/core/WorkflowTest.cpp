// Reading a file into the field table and writing the table's changes back.
#include "pictavo/core/Workflow.h"

#include "CoreTestSupport.h"
#include "kestrix/base/LibraryErrors.h"
#include "kestrix/iptc/IPTCData.h"
#include "pictavo/core/FieldNames.h"

#include <sys/stat.h>

namespace Pictavo::Core::Testing {
namespace {

using Kestrix::Exif::EUnsupportedGraphicFormat;

// A missing row gives "<no row>", so a wrong name fails the expectation instead of dereferencing
// null.
std::string Text(const TFieldTable& table, std::string_view name, TFieldColumn column) {
    const TFieldRow* row = table.FindRow(name);
    return row ? row->Text(column) : "<no row>";
}

std::string Value(const TFieldTable& table, std::string_view name) {
    return Text(table, name, TFieldColumn::fcValue);
}

void Edit(TFieldTable& table, std::string_view name, const std::string& value) {
    TFieldRow* row = table.FindRow(name);
    // ASSERT_NE in a void helper only returns from the helper; the calling test goes on.
    ASSERT_NE(row, nullptr) << name;
    row->Value = value;
}

using WorkflowTest = CoreTest;

TEST_F(WorkflowTest, AFirstLoadMakesSeventyOneUncheckedRowsInListOrder) {
    const std::string file = Copy("sample.jpg", "photo.jpg");
    TFieldTable table;
    LoadFile(table, file);
    ASSERT_EQ(table.RowCount(), 71u);
    EXPECT_EQ(table.Row(0).Name, "FullFileName");
    EXPECT_EQ(table.Row(1).Name, "FileName");
    EXPECT_EQ(table.Row(2).Name, "FilePath");
    // Rows 0 to 2 are the file-name rows; after them each listed name that IsShownFieldName
    // accepts must be the next row, in list order.
    std::size_t index = 3;
    for (const std::string_view name : ListedFieldNames()) {
        if (IsShownFieldName(name)) {
            EXPECT_EQ(table.Row(index++).Name, name);
        }
    }
    for (const TFieldRow& row : table.Rows()) {
        EXPECT_EQ(row.Checked, false) << row.Name;
        EXPECT_EQ(row.DefaultValue, "") << row.Name;
        // Right after a load nothing is pending: every value equals its original.
        EXPECT_EQ(row.Value, row.OrigValue) << row.Name;
    }
    EXPECT_EQ(Value(table, "FullFileName"), file);
    EXPECT_EQ(Value(table, "FileName"), "photo.jpg");
    // FilePath keeps the trailing separator.
    EXPECT_EQ(Value(table, "FilePath"), FFolder.string() + "/");
    EXPECT_EQ(Value(table, "IPTCCity"), "Zürich");
    EXPECT_EQ(Value(table, "IPTCObjectName"), "Sample image");
    // Both rows show one IPTC dataset, so they read the same text.
    EXPECT_EQ(Value(table, "IPTCPSDocumentTitle"), "Sample image");
    EXPECT_EQ(Value(table, "IPTCHeadline"), "");
    EXPECT_EQ(Value(table, "SDAKeywords"), "lake\r\nmountains\r\n");
    EXPECT_EQ(Value(table, "SDAContacts"), "");
    EXPECT_EQ(Value(table, "CameraMake"), "Pictavo");
    EXPECT_EQ(Value(table, "CameraModel"), "Sample Camera");
    EXPECT_EQ(Value(table, "Author"), "Jane Doe");
    EXPECT_EQ(Value(table, "Copyright"), "");
    EXPECT_EQ(table.Current(), std::optional<std::size_t>(0));
}

TEST_F(WorkflowTest, EachFormatLoadsTheSameValues) {
    for (const std::string& sample : SampleNames) {
        SCOPED_TRACE(sample);
        TFieldTable table;
        LoadFile(table, Copy(sample));
        EXPECT_EQ(table.RowCount(), 71u);
        // Every sample format holds the same metadata; list fields read as one item per line, each
        // ending in CRLF.
        EXPECT_EQ(Value(table, "IPTCCopyrightNotice"), "© 2026 Jane Doe");
        EXPECT_EQ(Value(table, "SDABylines"), "Jane Doe\r\n");
        EXPECT_EQ(Value(table, "FileName"), sample);
    }
}

TEST_F(WorkflowTest, ALaterLoadUpdatesTheRowsInPlaceAndKeepsDefaultsAndMarks) {
    TFieldTable table;
    LoadFile(table, Copy("sample.jpg"));
    TFieldRow* city = table.FindRow("IPTCCity");
    city->DefaultValue = "Paris";
    city->Checked = true;
    const std::string tiff = Copy("sample.tif", "other.tif");
    WriteField(tiff, "IPTCCity", "Bern");
    LoadFile(table, tiff);
    EXPECT_EQ(table.RowCount(), 71u);
    // The row fields run Name, Value, DefaultValue, OrigValue, Checked: the value and original
    // come from the new file, while the default and the mark set by hand survive the reload.
    EXPECT_EQ(*table.FindRow("IPTCCity"), (TFieldRow{"IPTCCity", "Bern", "Paris", "Bern", true}));
    EXPECT_EQ(Value(table, "FullFileName"), tiff);
}

TEST_F(WorkflowTest, AFileInNoKnownFormatIsRefusedAtLoadWithTheTableUnchanged) {
    TFieldTable table;
    LoadFile(table, Copy("sample.jpg"));
    const TFieldTable before = table;
    const fs::path png = FFolder / "image.png";
    // A PNG signature followed by zeros and an empty ".jpg" are both refused by content, not by
    // name. Each failed load is compared against the copy taken before it, so no row may be
    // touched. A missing file fails with EFOpenError instead.
    WriteFileBytes(png, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0});
    const fs::path empty = FFolder / "empty.jpg";
    WriteFileBytes(empty, {});
    for (const fs::path& file : {png, empty}) {
        try {
            LoadFile(table, file.string());
            ADD_FAILURE() << file << " loaded";
        } catch (const EUnsupportedGraphicFormat& error) {
            EXPECT_STREQ(error.what(), "Unsupported graphic format");
        }
        EXPECT_EQ(table, before);
    }
    EXPECT_THROW(LoadFile(table, (FFolder / "missing.jpg").string()), Kestrix::Exif::EFOpenError);
    EXPECT_EQ(table, before);
}

TEST_F(WorkflowTest, OnlyChangedRowsAreWrittenAndThenCommitted) {
    for (const std::string& sample : SampleNames) {
        SCOPED_TRACE(sample);
        const std::string file = Copy(sample);
        // A keyword with a line break cannot pass through the table's text:
        // written back, it would become two keywords.
        WriteField(file, "SDAKeywords", "lake\r\nmountains\r\n");
        {
            TImageMetadata metadata;
            metadata.Update(file, [](TImageMetadata& loaded) {
                // Sets the keyword list directly, bypassing the table, so one item holds a line
                // break the table's text cannot carry.
                loaded.SetStrings(loaded.Resolve("SDAKeywords"), {"two\nlines", "lake"});
            });
        }
        TFieldTable table;
        LoadFile(table, file);
        Edit(table, "IPTCCity", "Paris");
        Edit(table, "IPTCHeadline", "Evening");
        // Each change reports the row name, the text loaded and the text written; SDAKeywords was
        // not edited, so it is absent from the list and its file value is left alone.
        const std::vector<TFieldChange> changes = SaveFile(table, file);
        EXPECT_EQ(changes, (std::vector<TFieldChange>{{"IPTCCity", "Zürich", "Paris"},
                                                      {"IPTCHeadline", "", "Evening"}}));
        EXPECT_EQ(ReadField(file, "IPTCCity"), "Paris");
        EXPECT_EQ(ReadField(file, "IPTCHeadline"), "Evening");
        TImageMetadata metadata;
        metadata.Load(file);
        EXPECT_EQ(metadata.GetStrings(metadata.Resolve("SDAKeywords")),
                  (std::vector<std::string>{"two\nlines", "lake"}));
        // Saving commits the row: OrigValue becomes the written value, and the default and mark
        // are unchanged.
        EXPECT_EQ(*table.FindRow("IPTCCity"), (TFieldRow{"IPTCCity", "Paris", "", "Paris", false}));
        EXPECT_TRUE(PendingChanges(table).empty());
    }
}

TEST_F(WorkflowTest, ASaveWithoutChangesDoesNotTouchTheFile) {
    const std::string file = Copy("sample.jpg");
    TFieldTable table;
    LoadFile(table, file);
    // Even a file that may not be written: nothing is opened for writing.
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    const Bytes before = ReadFileBytes(file);
    EXPECT_TRUE(SaveFile(table, file).empty());
    EXPECT_EQ(ReadFileBytes(file), before);
    // List text typed with other line ends is the same list.
    Edit(table, "SDAKeywords", "lake\nmountains");
    // "lake\nmountains" and the loaded "lake\r\nmountains\r\n" split to the same two items, so
    // nothing is pending.
    EXPECT_TRUE(PendingChanges(table).empty());
    TFieldTable empty;
    // A table with no rows has nothing to write and does not throw.
    EXPECT_TRUE(SaveFile(empty, file).empty());
}

TEST_F(WorkflowTest, TheSaveCommandWritesIntoTheFileTheTableShows) {
    const std::string shown = Copy("sample.jpg", "shown.jpg");
    const std::string other = Copy("sample.jpg", "other.jpg");
    const Bytes otherBefore = ReadFileBytes(other);
    TFieldTable table;
    LoadFile(table, shown);
    Edit(table, "IPTCCity", "Paris");
    // The target comes from the FullFileName row even when its name is written in lower case, so
    // the save still goes into "shown.jpg".
    table.FindRow("FullFileName")->Name = "fullfilename";
    EXPECT_EQ(SaveShownFile(table).size(), 1u);
    EXPECT_EQ(ReadField(shown, "IPTCCity"), "Paris");
    EXPECT_EQ(ReadFileBytes(other), otherBefore);
    // Without the row there is no file to save into.
    TFieldTable noFile;
    // The row is pending, with Rome against the original Paris, yet without a FullFileName row
    // nothing is written and the row stays uncommitted.
    noFile.AppendRow({"IPTCCity", "Rome", "", "Paris", true});
    EXPECT_TRUE(SaveShownFile(noFile).empty());
    EXPECT_EQ(noFile.FindRow("IPTCCity")->OrigValue, "Paris");
    TFieldTable empty;
    EXPECT_TRUE(SaveShownFile(empty).empty());
}

// Two rows name each of these datasets. A row left unchanged must not undo
// the stamp of the other, whichever comes first in the table.
TEST_F(WorkflowTest, AChangedRowIsNotUndoneByAnUnchangedRowOfTheSameDataset) {
    struct TCase {
        const char* Changed;
        const char* Other;
        const char* Stamped;
        const char* OtherShows;
    };
    // Each case names two rows backed by one dataset. Only the first is edited, and the second
    // must end up showing the stamped text. In the bylines case the list form gains its CRLF.
    const TCase cases[] = {
        {"IPTCObjectName", "IPTCPSDocumentTitle", "New title", "New title"},
        {"IPTCPSDocumentTitle", "IPTCObjectName", "New title", "New title"},
        {"IPTCCopyrightNotice", "IPTCPSCopyrightNotice", "© Agency", "© Agency"},
        {"IPTCCaptionOrAbstract", "IPTCPSDescription", "A lake", "A lake"},
        {"IPTCPSCreator", "SDABylines", "Ann", "Ann\r\n"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Changed);
        const std::string file = Copy("sample.jpg");
        TFieldTable table;
        LoadFile(table, file);
        Edit(table, test.Changed, test.Stamped);
        SaveFile(table, file);
        EXPECT_EQ(ReadField(file, test.Changed), test.Stamped);
        EXPECT_EQ(ReadField(file, test.Other), test.OtherShows);
        // The other row shows what the file now holds.
        EXPECT_EQ(Value(table, test.Other), test.OtherShows);
        // The other row is committed too, not just its displayed value, so a later save sees no
        // pending change there.
        EXPECT_EQ(Text(table, test.Other, TFieldColumn::fcOrigValue), test.OtherShows);
    }
}

TEST_F(WorkflowTest, RefusedSavesLeaveTheFileByteIdenticalAndTheTableUncommitted) {
    struct TCase {
        const char* What;
        std::vector<std::pair<std::string, std::string>> Edits;
        std::string Message;
    };
    // In the third case a valid IPTCCity edit sits beside the refused CameraMake value "Café" in
    // UTF-8; the refusal must stop the whole save, the good row included.
    const TCase cases[] = {
        {"two names of one dataset that disagree",
         {{"IPTCObjectName", "One"}, {"IPTCPSDocumentTitle", "Other"}},
         "IPTCObjectName and IPTCPSDocumentTitle are the same value in the file and are given "
         "different texts"},
        {"a byline list and the creator that disagree",
         {{"IPTCPSCreator", "Ann"}, {"SDABylines", "Bob\r\n"}},
         "IPTCPSCreator and SDABylines are the same value in the file and are given different "
         "texts"},
        {"an ASCII EXIF field given other text",
         {{"IPTCCity", "Paris"}, {"CameraMake", "Caf\xC3\xA9"}},
         "Tag may contain only ASCII string data"},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.What);
        const std::string file = Copy("sample.jpg");
        TFieldTable table;
        LoadFile(table, file);
        for (const auto& [name, value] : test.Edits) {
            Edit(table, name, value);
        }
        // The edited table is kept to prove a refused save commits no row.
        const TFieldTable edited = table;
        const Bytes before = ReadFileBytes(file);
        try {
            SaveFile(table, file);
            ADD_FAILURE() << "saved";
        } catch (const Kestrix::Exif::Exception& error) {
            EXPECT_EQ(error.what(), test.Message);
        }
        EXPECT_EQ(ReadFileBytes(file), before);
        EXPECT_EQ(table, edited);
        // No temporary copy is left beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(FFolder), fs::directory_iterator()), 1);
    }
}

TEST_F(WorkflowTest, TwoNamesOfOneDatasetThatAgreeAreSaved) {
    const std::string file = Copy("sample.jpg");
    TFieldTable table;
    LoadFile(table, file);
    Edit(table, "IPTCObjectName", "Same");
    Edit(table, "IPTCPSDocumentTitle", "Same");
    Edit(table, "IPTCPSCreator", "Ann");
    // A single creator and a byline list that starts with the same name are accepted together,
    // unlike "Ann" against "Bob" above.
    Edit(table, "SDABylines", "Ann\r\nBob\r\n");
    SaveFile(table, file);
    EXPECT_EQ(ReadField(file, "IPTCObjectName"), "Same");
    EXPECT_EQ(ReadField(file, "SDABylines"), "Ann\r\nBob\r\n");
}

TEST_F(WorkflowTest, AFileChangedSinceItWasLoadedIsRefusedForTheRowsToWrite) {
    const std::string file = Copy("sample.jpg");
    TFieldTable table;
    LoadFile(table, file);
    Edit(table, "IPTCCity", "Paris");
    // Another program changes a field the table does not write: no conflict.
    WriteField(file, "IPTCCredit", "Other program");
    // The first save commits IPTCCity, so its original is now Paris.
    SaveFile(table, file);
    EXPECT_EQ(ReadField(file, "IPTCCity"), "Paris");
    EXPECT_EQ(ReadField(file, "IPTCCredit"), "Other program");

    // ...and then the field the table is about to write.
    Edit(table, "IPTCCity", "Rome");
    // The file now holds Bern where the table expects Paris, so the save of Rome must be refused,
    // name the differing row and leave every byte unchanged.
    WriteField(file, "IPTCCity", "Bern");
    const Bytes before = ReadFileBytes(file);
    try {
        SaveFile(table, file);
        ADD_FAILURE() << "saved";
    } catch (const ESaveRefused& error) {
        EXPECT_STREQ(error.what(), "The file has changed since it was loaded (IPTCCity differs)");
    }
    EXPECT_EQ(ReadFileBytes(file), before);
}

TEST_F(WorkflowTest, SavingIntoAFileOfNoKnownFormatLeavesItUnchanged) {
    TFieldTable table;
    LoadFile(table, Copy("sample.jpg"));
    Edit(table, "IPTCCity", "Paris");
    const fs::path text = FFolder / "notes.jpg";
    // The table came from a real JPEG, but the target holds five bytes of text; the save must fail
    // on its content, not on the ".jpg" name.
    WriteFileBytes(text, {'n', 'o', 't', 'e', 's'});
    EXPECT_THROW(SaveFile(table, text.string()), EUnsupportedGraphicFormat);
    EXPECT_EQ(ReadFileBytes(text), (Bytes{'n', 'o', 't', 'e', 's'}));
}

TEST_F(WorkflowTest, ListTextIsSplitAtAnyLineEndWhenWritten) {
    struct TCase {
        const char* Typed;
        std::string Stored;
    };
    // Every CR, LF or CRLF ends an item, blank items between others are kept, each stored item
    // ends in CRLF, and empty text stores an empty list.
    const TCase cases[] = {
        {"a\r\n\r\nb", "a\r\n\r\nb\r\n"},
        {"one\ntwo\rthree", "one\r\ntwo\r\nthree\r\n"},
        {"single", "single\r\n"},
        {"", ""},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.Typed);
        const std::string file = Copy("sample.jpg");
        TFieldTable table;
        LoadFile(table, file);
        Edit(table, "SDAKeywords", test.Typed);
        SaveFile(table, file);
        EXPECT_EQ(ReadField(file, "SDAKeywords"), test.Stored);
    }
}

TEST_F(WorkflowTest, TextALegacyRecordCannotHoldSwitchesTheFileToUTF8) {
    const std::string file = Copy("sample.jpg");
    {
        // Rewrite the sample's IPTC in Windows-1252, without the UTF-8 marker.
        TImageMetadata metadata;
        // The headline's characters are outside Windows-1252, so writing it in the legacy record
        // is impossible.
        metadata.Update(file, [](TImageMetadata& loaded) {
            const TFieldRef city = loaded.Resolve("IPTCCity");
            // The City reference's container is the IPTC one, so the cast reaches its data to
            // clear the UTF-8 flag.
            auto& iptc = static_cast<TIPTCContainer&>(*city.Container);
            iptc.Data().SetUTF8Encoded(false);
            loaded.SetText(city, "Zürich");
        });
    }
    const bool exiftool = InteropSupport::ToolInstalled("exiftool");
    const auto characterSet = [&] {
        return InteropSupport::RunAndCapture("exiftool -s3 -IPTC:CodedCharacterSet " +
                                             InteropSupport::Quoted(file));
    };
    if (exiftool) {
        // Before the save, exiftool must find no character-set tag, confirming the file starts in
        // Windows-1252.
        ASSERT_EQ(characterSet(), "");
    }
    TFieldTable table;
    LoadFile(table, file);
    ASSERT_EQ(Value(table, "IPTCCity"), "Zürich");
    Edit(table, "IPTCHeadline", "Łódź — 東京");
    SaveFile(table, file);
    EXPECT_EQ(ReadField(file, "IPTCHeadline"), "Łódź — 東京");
    // The existing Windows-1252 values must be re-encoded, not copied as raw bytes, when the
    // record switches to UTF-8.
    EXPECT_EQ(ReadField(file, "IPTCCity"), "Zürich");
    EXPECT_EQ(ReadField(file, "IPTCCopyrightNotice"), "© 2026 Jane Doe");
    if (exiftool) {
        EXPECT_EQ(characterSet(), "UTF8\n");
        EXPECT_EQ(InteropSupport::RunAndCapture("exiftool -s3 -IPTC:Headline -IPTC:City " +
                                                InteropSupport::Quoted(file)),
                  "Łódź — 東京\nZürich\n");
    }
}

TEST_F(WorkflowTest, LongPathsAreKeptWhole) {
    fs::path folder = FFolder;
    // Six folder names of 50 letters each make the path longer than 300 characters.
    for (int i = 0; i < 6; ++i) {
        folder /= std::string(50, static_cast<char>('a' + i));
    }
    fs::create_directories(folder);
    const std::string file = (folder / "photo.jpg").string();
    ASSERT_GT(file.size(), 300u);
    fs::copy_file(SamplesFolder / "sample.jpg", file);
    TFieldTable table;
    LoadFile(table, file);
    EXPECT_EQ(Value(table, "FullFileName"), file);
    EXPECT_EQ(Value(table, "FilePath"), folder.string() + "/");
    Edit(table, "IPTCCity", "Paris");
    SaveFile(table, file);
    EXPECT_EQ(ReadField(file, "IPTCCity"), "Paris");
}

// Names split after the last '/'; the path part keeps that separator and is empty when there is
// none.
TEST(FilePathTest, SplitsAtTheLastSeparator) {
    EXPECT_EQ(ExtractFileName("/a/b/c.jpg"), "c.jpg");
    EXPECT_EQ(ExtractFilePath("/a/b/c.jpg"), "/a/b/");
    EXPECT_EQ(ExtractFileName("c.jpg"), "c.jpg");
    EXPECT_EQ(ExtractFilePath("c.jpg"), "");
    EXPECT_EQ(ExtractFileName("/c.jpg"), "c.jpg");
    EXPECT_EQ(ExtractFilePath("/c.jpg"), "/");
}

} // namespace
} // namespace Pictavo::Core::Testing
