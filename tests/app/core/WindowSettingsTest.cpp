// The main window's settings in "Pictavo.ini": the keys and forms the file
// keeps, what a damaged value reads as, and merging into the file on disk.
#include "pictavo/core/WindowSettings.h"

#include "CoreTestSupport.h"

namespace Pictavo::Core::Testing {
namespace {

// Sets the placement, both dialog file names, the open dialog's folder and the button bar width,
// so a round trip that dropped or defaulted any of them would show.
TWindowSettings SomeSettings() {
    TWindowSettings settings;
    // The braces follow the order the text below writes them: ShowCmd 3, Flags 2, PixelsPerInch
    // 120, then MinMaxPos and NormPos as four numbers each.
    settings.Placement = TWindowPlacement{3, 2, 120, {-1, -1, -8, -8}, {100, 80, 698, 713}};
    settings.OpenDialogFileName = "/home/jo/Photos/a.jpg";
    settings.OpenDialogInitialDir = "/home/jo/Photos";
    settings.SaveDialogFileName = "b c.tif";
    settings.ButtonBarWidth = 592;
    return settings;
}

TEST(WindowSettingsTest, TheKeysAndTheirFormsInTheWindowsSection) {
    TIniFile ini;
    WriteWindowSettings(ini, SomeSettings());
    // The whole section is compared as text, so the key order, the empty OpenDialog1_DefaultExt
    // and SaveDialog1_InitialDir keys and the space left unquoted in "b c.tif" are all checked.
    EXPECT_EQ(ini.Text(), "[frmPictavo]\n"
                          "ShowCmd=3\n"
                          "Flags=2\n"
                          "PixelsPerInch=120\n"
                          "MinMaxPos=-1,-1,-8,-8\n"
                          "NormPos=100,80,698,713\n"
                          "OpenDialog1_FileName=/home/jo/Photos/a.jpg\n"
                          "OpenDialog1_DefaultExt=\n"
                          "OpenDialog1_InitialDir=/home/jo/Photos\n"
                          "SaveDialog1_FileName=b c.tif\n"
                          "SaveDialog1_InitialDir=\n"
                          "Panel2_Width=592\n");
    EXPECT_EQ(ReadWindowSettings(ini), SomeSettings());
}

TEST(WindowSettingsTest, APlacementNeedsAUsableNormalPosition) {
    struct TCase {
        const char* Text;
        std::optional<TWindowPlacement> Placement;
    };
    // The first case shows the defaults a bare NormPos gets: ShowCmd 1, Flags 0, 96 pixels per
    // inch and -1 for every MinMaxPos number. A position is dropped unless it has exactly four
    // integers that fit, with right above left and bottom above top; in "300,2,1,402" right 1 is
    // left of 300.
    const TCase cases[] = {
        {"NormPos=1,2,301,402", TWindowPlacement{1, 0, 96, {-1, -1, -1, -1}, {1, 2, 301, 402}}},
        // Bad values beside a good position read as their defaults.
        {"NormPos=1,2,301,402\nShowCmd=x\nMinMaxPos=1,2\nPixelsPerInch=144",
         TWindowPlacement{1, 0, 144, {-1, -1, -1, -1}, {1, 2, 301, 402}}},
        {"", std::nullopt},
        {"NormPos=1,2,3", std::nullopt},
        {"NormPos=1,2,3,4,5", std::nullopt},
        {"NormPos=1,2,x,4", std::nullopt},
        {"NormPos=1,2,99999999999,4", std::nullopt},
        {"NormPos=300,2,1,402", std::nullopt},
        {"NormPos=1,2,301,2", std::nullopt},
    };
    for (const TCase& test : cases) {
        const TIniFile ini = TIniFile::Parse(std::string("[frmPictavo]\n") + test.Text);
        EXPECT_EQ(ReadWindowSettings(ini).Placement, test.Placement) << test.Text;
    }
}

using WindowSettingsFileTest = CoreTest;

TEST_F(WindowSettingsFileTest, SavingKeepsWhatElseTheFileHolds) {
    const std::string table = (FFolder / "config" / "Pictavo.dat").string();
    // The settings file sits beside the table file, with ".dat" replaced by ".ini".
    const std::string path = WindowSettingsPath(table);
    EXPECT_EQ(path, (FFolder / "config" / "Pictavo.ini").string());
    // A file that does not exist yet loads as the default settings.
    EXPECT_EQ(LoadWindowSettings(path), TWindowSettings());

    SaveWindowSettings(SomeSettings(), path);
    EXPECT_EQ(LoadWindowSettings(path), SomeSettings());
    // A change made on disk after the last load is kept by the next save.
    std::ofstream(path, std::ios::app) << "[Other]\nKey=kept\n";
    TWindowSettings changed = SomeSettings();
    changed.Placement->ShowCmd = TWindowPlacement::ShowNormal;
    SaveWindowSettings(changed, path);
    const TIniFile ini = LoadIniFile(path);
    EXPECT_EQ(ini.Read("Other", "Key"), "kept");
    EXPECT_EQ(ReadWindowSettings(ini), changed);
    // Only "Pictavo.ini" is in the folder: the merge leaves no temporary or backup file beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(FFolder / "config"), fs::directory_iterator()),
              1);
}

} // namespace
} // namespace Pictavo::Core::Testing
