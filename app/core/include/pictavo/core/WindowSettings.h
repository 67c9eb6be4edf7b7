// The main window's settings: "Pictavo.ini" beside "Pictavo.dat", one section
// named after the window ("frmPictavo") that holds its placement in the form
// Windows programs store it, and what its file dialogs last showed:
//
//   ShowCmd=1                 1 normal, 2 minimized, 3 maximized
//   Flags=0                   2: a minimized window comes back maximized
//   PixelsPerInch=96
//   MinMaxPos=-1,-1,-1,-1     the minimized and the maximized position (x,y,x,y)
//   NormPos=100,80,698,713    the normal position: left,top,right,bottom
//   OpenDialog1_FileName=...  and _DefaultExt, _InitialDir; SaveDialog1_FileName,
//   Panel2_Width=592          SaveDialog1_InitialDir; the button bar's width
#pragma once

#include "pictavo/core/IniFile.h"

#include <array>
#include <optional>
#include <string>

namespace Pictavo::Core {

inline constexpr const char* WindowSettingsFileName = "Pictavo.ini";
inline constexpr const char* MainWindowName = "frmPictavo";

struct TWindowPlacement {
    static constexpr int ShowNormal = 1;
    static constexpr int ShowMinimized = 2;
    static constexpr int ShowMaximized = 3;
    static constexpr int RestoreToMaximized = 2;

    int ShowCmd = ShowNormal;
    int Flags = 0;
    int PixelsPerInch = 96;
    std::array<int, 4> MinMaxPos{-1, -1, -1, -1};
    std::array<int, 4> NormPos{};

    bool operator==(const TWindowPlacement&) const = default;
};

struct TWindowSettings {
    // None when the file holds no usable normal position.
    std::optional<TWindowPlacement> Placement;
    std::string OpenDialogFileName;
    std::string OpenDialogDefaultExt;
    std::string OpenDialogInitialDir;
    std::string SaveDialogFileName;
    std::string SaveDialogInitialDir;
    std::optional<int> ButtonBarWidth;

    bool operator==(const TWindowSettings&) const = default;
};

// "Pictavo.ini" in the folder of the field-table file.
std::string WindowSettingsPath(const std::string& fieldTablePath);

// Values that are missing or not in their form read as not stored.
TWindowSettings ReadWindowSettings(const TIniFile& ini);
void WriteWindowSettings(TIniFile& ini, const TWindowSettings& settings);

TWindowSettings LoadWindowSettings(const std::string& path);
// Writes into the file as it is on disk at this moment, so that other
// sections and keys, and changes made since it was loaded, stay.
void SaveWindowSettings(const TWindowSettings& settings, const std::string& path);

} // namespace Pictavo::Core
