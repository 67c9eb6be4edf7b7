// Where the field-table file lives, and keeping it safe on disk.
#include "pictavo/core/FieldTableStore.h"

#include "CoreTestSupport.h"

#include <sys/stat.h>

namespace Pictavo::Core::Testing {
namespace {

// Each site gives the config home, the home folder, the program's folder and the portable flag, in
// that order.
TEST(FieldTablePathTest, ThePortableFileWinsElseTheUsersConfigFolder) {
    struct TCase {
        const char* What;
        TFieldTableSite Site;
        const char* Path;
    };
    // An empty config home counts as unset, and the trailing slash on the home folder is not
    // doubled in the path; with the portable flag set, the program's folder wins over both.
    const TCase cases[] = {
        {"XDG_CONFIG_HOME", {"/cfg", "/home/u", "/opt/pictavo", false}, "/cfg/Pictavo/Pictavo.dat"},
        {"HOME",
         {std::nullopt, "/home/u", "/opt/pictavo", false},
         "/home/u/.config/Pictavo/Pictavo.dat"},
        {"an empty XDG_CONFIG_HOME",
         {"", "/home/u/", "/opt/pictavo", false},
         "/home/u/.config/Pictavo/Pictavo.dat"},
        {"portable", {"/cfg", "/home/u", "/opt/pictavo", true}, "/opt/pictavo/Pictavo.dat"},
    };
    for (const TCase& test : cases) {
        EXPECT_EQ(ChooseFieldTablePath(test.Site), test.Path) << test.What;
    }
}

TFieldTable SomeRows() {
    TFieldTable table;
    table.AppendRow({"IPTCCity", "Zürich", "Paris", "Zürich", true});
    table.AppendRow({"SDAKeywords", "a\r\n", "", "a\r\n", false});
    return table;
}

using FieldTableStoreTest = CoreTest;

TEST_F(FieldTableStoreTest, ASavedTableLoadsBackAndAMissingFileLoadsEmpty) {
    // The folders do not exist yet: loading must not fail on them, and saving must create them.
    const std::string path = (FFolder / "new" / "folder" / "Pictavo.dat").string();
    const TFieldTableLoad missing = LoadFieldTableFile(path);
    EXPECT_TRUE(missing.Table.Empty());
    EXPECT_EQ(missing.Warning, "");

    // Saving returns nothing here, because every text fits its column.
    EXPECT_TRUE(SaveFieldTableFile(SomeRows(), path).empty());
    const TFieldTableLoad load = LoadFieldTableFile(path);
    EXPECT_EQ(load.Table.Rows(), SomeRows().Rows());
    EXPECT_EQ(load.Warning, "");
    // Nothing but the table is left in its folder.
    EXPECT_EQ(
        std::distance(fs::directory_iterator(FFolder / "new" / "folder"), fs::directory_iterator()),
        1);
}

TEST_F(FieldTableStoreTest, SavingReplacesTheFileALinkNamesAndKeepsItsPermissions) {
    const fs::path real = FFolder / "real.dat";
    const fs::path link = FFolder / "Pictavo.dat";
    // real.dat is created first so that its permissions can be set before saving through the link.
    SaveFieldTableFile(TFieldTable(), real.string());
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    fs::create_symlink(real, link);
    // Saving through a symbolic link writes the file the link names and leaves the link in place,
    // and the target keeps its 0640 mode.
    SaveFieldTableFile(SomeRows(), link.string());
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(LoadFieldTableFile(real.string()).Table.RowCount(), 2u);
    EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(FieldTableStoreTest, AFailedSaveLeavesNothingBehind) {
    // A regular file stands where the save needs a folder, so the save cannot create its parent.
    const fs::path blocker = FFolder / "file";
    WriteFileBytes(blocker, {'x'});
    EXPECT_THROW(SaveFieldTableFile(SomeRows(), (blocker / "Pictavo.dat").string()),
                 Kestrix::Exif::Exception);
    // The blocking file is left untouched and nothing is written beside it.
    EXPECT_EQ(ReadFileBytes(blocker), Bytes{'x'});
}

TEST_F(FieldTableStoreTest, ADamagedFileIsReportedAndKeptAsACopy) {
    const std::string path = (FFolder / "Pictavo.dat").string();
    const std::string copy = path + ".bad";
    // A name length of 300.
    Bytes incorrect = WriteFieldTable(TFieldTable()).Bytes;
    // Offset 21 is the first column's name-length word: 11 header bytes, 4 for the count, 4 for
    // the width and 2 for the type. 0x012C, low byte first, is 300.
    incorrect[21] = 0x2C;
    incorrect[22] = 0x01;
    WriteFileBytes(path, incorrect);
    try {
        // A damaged file throws, with the path and the copy's name in the message; both the copy
        // and the original keep the damaged bytes.
        LoadFieldTableFile(path);
        ADD_FAILURE() << "loaded";
    } catch (const ETableFileDamaged& error) {
        EXPECT_EQ(error.GetMessage(),
                  path + ": The data is incorrect; a copy of the file was kept as " + copy);
    }
    EXPECT_EQ(ReadFileBytes(copy), incorrect);
    EXPECT_EQ(ReadFileBytes(path), incorrect);

    Bytes cut = WriteFieldTable(SomeRows()).Bytes;
    // The last row ends in a three-byte boolean, so dropping four bytes cuts inside that row and
    // leaves only the first row whole.
    cut.resize(cut.size() - 4);
    WriteFileBytes(path, cut);
    // A cut file loads instead of throwing and returns a warning that names the copy.
    const TFieldTableLoad load = LoadFieldTableFile(path);
    ASSERT_EQ(load.Table.RowCount(), 1u);
    EXPECT_EQ(load.Table.Row(0), SomeRows().Row(0));
    EXPECT_EQ(load.Warning, path +
                                " is cut short: the rows before the cut were read; a copy of the "
                                "file was kept as " +
                                copy);
    EXPECT_EQ(ReadFileBytes(copy), cut);
}

} // namespace
} // namespace Pictavo::Core::Testing
