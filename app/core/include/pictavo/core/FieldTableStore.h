// Where the field-table file lives, and reading and writing it on disk.
//
// "Pictavo.dat" lives in $XDG_CONFIG_HOME/Pictavo/ (~/.config/Pictavo/ when
// the variable is unset or empty), or beside the executable when a writable
// "Pictavo.dat" is already there (portable use).
#pragma once

#include "pictavo/core/FieldTableFile.h"

#include <optional>
#include <string>
#include <vector>

namespace Pictavo::Core {

inline constexpr const char* FieldTableFileName = "Pictavo.dat";
inline constexpr const char* DamagedCopySuffix = ".bad";

// What the choice of the path depends on.
struct TFieldTableSite {
    std::optional<std::string> ConfigHome; // $XDG_CONFIG_HOME
    std::optional<std::string> Home;       // $HOME
    std::string ExecutableFolder;
    // A writable "Pictavo.dat" in a writable executable folder.
    bool PortableFileWritable = false;
};

std::string ChooseFieldTablePath(const TFieldTableSite& site);
// The path for this process and this user.
std::string DefaultFieldTablePath();

// A table file that could not be read; a copy of it was kept, and the
// message says where.
class ETableFileDamaged : public EDataIncorrect {
public:
    using EDataIncorrect::EDataIncorrect;
};

struct TFieldTableLoad {
    TFieldTable Table;
    // Set when the file was cut short: the rows before the damage were read,
    // a copy of the file was kept, and this says so.
    std::string Warning;
};

// A missing file gives an empty table. A file cut short keeps its whole rows
// with a warning; any other damage raises ETableFileDamaged. Either way a
// copy of the damaged file is kept as PATH.bad, so that saving the table does
// not lose what the file held.
TFieldTableLoad LoadFieldTableFile(const std::string& path);

// Writes the table to a new file beside `path` and renames it over `path`
// (through a symbolic link to the file it names), creating the folder when
// needed; a failure leaves the old file as it was. Returns the cells cut to
// their column's width.
std::vector<TCutCell> SaveFieldTableFile(const TFieldTable& table, const std::string& path);

// "the DefaultValue of IPTCCity was cut to 2500 bytes in PATH"
std::string DescribeCutCell(const TCutCell& cut, const std::string& path);

} // namespace Pictavo::Core
