/*
 * Maps the main window's saved state to and from one INI section. ReadWindowSettings parses the
 * placement, dialog entries and button-bar width, keeping defaults for anything missing or
 * malformed, and WriteWindowSettings stores them back. LoadWindowSettings and SaveWindowSettings
 * wrap these around a file. Saving loads the existing file first, so keys this code does not write
 * are kept.
 */
#include "pictavo/core/WindowSettings.h"

#include "kestrix/platform/Text.h"
#include "pictavo/core/UserFile.h"

namespace Pictavo::Core {

using Kestrix::Exif::Format;
using Kestrix::Exif::TryStrToInt;

namespace {

// Accepts exactly four comma-separated integers: "1,2,3,4" gives {1,2,3,4}, while missing text,
// "1,2,3", "1,2,3,4,5" or a non-numeric item gives nullopt.
std::optional<std::array<int, 4>> ParseFourIntegers(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    std::array<int, 4> values{};
    std::string_view rest = *text;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t comma = rest.find(',');
        // A comma must follow each of the first three values and must not follow the fourth; for
        // "1,2,3" the third value finds no comma and fails, and for "1,2,3,4,5" the fourth finds
        // one and fails.
        if ((comma == std::string_view::npos) != (i + 1 == values.size())) {
            return std::nullopt;
        }
        const auto value = TryStrToInt(rest.substr(0, comma));
        if (!value) {
            return std::nullopt;
        }
        values[i] = *value;
        // Drops the value and its comma, or everything when no comma is left.
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    }
    return values;
}

std::string FourIntegers(const std::array<int, 4>& values) {
    return Format("%d,%d,%d,%d", values[0], values[1], values[2], values[3]);
}

// A missing key and a non-numeric value both give nullopt, so callers keep their default.
std::optional<int> ReadInteger(const TIniFile& ini, const char* key) {
    const auto text = ini.Read(MainWindowName, key);
    return text ? TryStrToInt(*text) : std::nullopt;
}

std::string ReadText(const TIniFile& ini, const char* key) {
    return ini.Read(MainWindowName, key).value_or(std::string());
}

} // namespace

std::string WindowSettingsPath(const std::string& fieldTablePath) {
    return SiblingPath(fieldTablePath, WindowSettingsFileName);
}

TWindowSettings ReadWindowSettings(const TIniFile& ini) {
    TWindowSettings settings;
    const auto normal = ParseFourIntegers(ini.Read(MainWindowName, "NormPos"));
    // The placement is taken only when NormPos is a rectangle with right above left and bottom
    // above top, e.g. "10,20,810,620"; otherwise Placement stays empty and the other placement
    // keys are ignored.
    if (normal && (*normal)[2] > (*normal)[0] && (*normal)[3] > (*normal)[1]) {
        TWindowPlacement placement;
        placement.NormPos = *normal;
        placement.ShowCmd = ReadInteger(ini, "ShowCmd").value_or(placement.ShowCmd);
        placement.Flags = ReadInteger(ini, "Flags").value_or(placement.Flags);
        placement.PixelsPerInch =
            ReadInteger(ini, "PixelsPerInch").value_or(placement.PixelsPerInch);
        // A malformed MinMaxPos keeps the default while the rest of the placement is still used.
        placement.MinMaxPos =
            ParseFourIntegers(ini.Read(MainWindowName, "MinMaxPos")).value_or(placement.MinMaxPos);
        settings.Placement = placement;
    }
    settings.OpenDialogFileName = ReadText(ini, "OpenDialog1_FileName");
    settings.OpenDialogDefaultExt = ReadText(ini, "OpenDialog1_DefaultExt");
    settings.OpenDialogInitialDir = ReadText(ini, "OpenDialog1_InitialDir");
    settings.SaveDialogFileName = ReadText(ini, "SaveDialog1_FileName");
    settings.SaveDialogInitialDir = ReadText(ini, "SaveDialog1_InitialDir");
    // Stays empty when the key is missing or not a number, and then is not written back.
    settings.ButtonBarWidth = ReadInteger(ini, "Panel2_Width");
    return settings;
}

void WriteWindowSettings(TIniFile& ini, const TWindowSettings& settings) {
    const auto write = [&ini](const char* key, const std::string& value) {
        ini.Write(MainWindowName, key, value);
    };
    // Without a placement the placement keys already in the file are left as they are.
    if (const auto& placement = settings.Placement) {
        write("ShowCmd", std::to_string(placement->ShowCmd));
        write("Flags", std::to_string(placement->Flags));
        write("PixelsPerInch", std::to_string(placement->PixelsPerInch));
        write("MinMaxPos", FourIntegers(placement->MinMaxPos));
        write("NormPos", FourIntegers(placement->NormPos));
    }
    write("OpenDialog1_FileName", settings.OpenDialogFileName);
    write("OpenDialog1_DefaultExt", settings.OpenDialogDefaultExt);
    write("OpenDialog1_InitialDir", settings.OpenDialogInitialDir);
    write("SaveDialog1_FileName", settings.SaveDialogFileName);
    write("SaveDialog1_InitialDir", settings.SaveDialogInitialDir);
    if (settings.ButtonBarWidth) {
        write("Panel2_Width", std::to_string(*settings.ButtonBarWidth));
    }
}

TWindowSettings LoadWindowSettings(const std::string& path) {
    return ReadWindowSettings(LoadIniFile(path));
}

void SaveWindowSettings(const TWindowSettings& settings, const std::string& path) {
    // The existing file is read first so that its other keys survive the save.
    TIniFile ini = LoadIniFile(path);
    WriteWindowSettings(ini, settings);
    SaveIniFile(ini, path);
}

} // namespace Pictavo::Core
