/*
 * Finds where the field table file lives, and loads or saves it. The file beside the executable is
 * used when it already exists and both it and its folder are writable; otherwise the file under
 * the XDG config folder is used. Loading keeps a copy of a damaged or cut file next to it and
 * turns the outcome of the read into an error or a warning. Saving returns the cells that had to
 * be shortened, and DescribeCutCell turns each one into a message.
 */
#include "pictavo/core/FieldTableStore.h"

#include "kestrix/platform/Environment.h"
#include "kestrix/platform/FileSystem.h"
#include "kestrix/platform/Streams.h"
#include "kestrix/platform/Text.h"
#include "pictavo/core/Messages.h"
#include "pictavo/core/UserFile.h"

namespace Pictavo::Core {

using namespace Kestrix::Exif;

namespace {

constexpr const char* ConfigFolderName = "Pictavo";

std::string JoinPath(const std::string& folder, const std::string& name) {
    // An empty folder gives the bare name, which is then relative to the working folder.
    if (folder.empty()) {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool IsSet(const std::optional<std::string>& value) {
    // An empty variable counts as unset.
    return value && !value->empty();
}

// The copy of a damaged table; the message the caller shows.
std::string KeepDamagedCopy(const std::string& path, const TMemoryStream& bytes, const char* format,
                            const std::string& what) {
    const std::string copy = path + DamagedCopySuffix;
    try {
        bytes.SaveToFile(copy);
    } catch (const Exception& error) {
        // When the copy cannot be written, the message says so instead and includes the error's
        // text.
        return Format(Messages::SNoDamagedCopy, path, what, error.GetMessage());
    }
    return Format(format, path, copy);
}

} // namespace

std::string ChooseFieldTablePath(const TFieldTableSite& site) {
    if (site.PortableFileWritable) {
        return JoinPath(site.ExecutableFolder, FieldTableFileName);
    }
    std::string configHome;
    if (IsSet(site.ConfigHome)) {
        configHome = *site.ConfigHome;
    } else {
        // With neither variable set the folder is ./.config; with HOME "/h" it is /h/.config.
        // Pictavo is then added below it.
        configHome = JoinPath(IsSet(site.Home) ? *site.Home : std::string("."), ".config");
    }
    return JoinPath(JoinPath(configHome, ConfigFolderName), FieldTableFileName);
}

std::string DefaultFieldTablePath() {
    TFieldTableSite site;
    site.ConfigHome = GetEnvironmentVariable("XDG_CONFIG_HOME");
    site.Home = GetEnvironmentVariable("HOME");
    const std::string executable = GetExecutablePath();
    if (!executable.empty()) {
        site.ExecutableFolder = ExtractFileDir(executable);
        const std::string portable = JoinPath(site.ExecutableFolder, FieldTableFileName);
        site.PortableFileWritable =
            FileExists(portable) && IsWritable(portable) && IsWritable(site.ExecutableFolder);
    }
    return ChooseFieldTablePath(site);
}

TFieldTableLoad LoadFieldTableFile(const std::string& path) {
    TFieldTableLoad load;
    // A missing file is no error: the table stays empty and there is no warning.
    if (!FileExists(path)) {
        return load;
    }
    const TMemoryStream bytes(ReadUserFile(path));
    TFieldTableRead read;
    try {
        read = ReadFieldTable(bytes.GetBytes());
    } catch (const EDataIncorrect& error) {
        // Damaged data loads nothing, and the exception carries the message about the kept copy.
        throw ETableFileDamaged(
            KeepDamagedCopy(path, bytes, Messages::STableFileIncorrect, error.GetMessage()));
    }
    load.Table = std::move(read.Table);
    if (read.Truncated) {
        load.Warning =
            KeepDamagedCopy(path, bytes, Messages::STableFileCut, "the file is cut short");
    }
    return load;
}

std::vector<TCutCell> SaveFieldTableFile(const TFieldTable& table, const std::string& path) {
    const TFieldTableImage image = WriteFieldTable(table);
    ReplaceUserFile(path, image.Bytes);
    return image.CutCells;
}

std::string DescribeCutCell(const TCutCell& cut, const std::string& path) {
    return Format(Messages::SCellCut, cut.ColumnName, cut.RowName, cut.Width, path);
}

} // namespace Pictavo::Core
