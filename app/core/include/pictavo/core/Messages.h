// The application core's messages, kept in one place.
#pragma once

namespace Pictavo::Core::Messages {

// The default text of EDataIncorrect, raised when a table file's structure cannot be read.
inline constexpr const char* SDataIncorrect = "The data is incorrect";
inline constexpr const char* SFileChangedSinceLoad =
    "The file has changed since it was loaded (%s differs)";
inline constexpr const char* SFieldsDisagree =
    "%s and %s are the same value in the file and are given different texts";
inline constexpr const char* SFieldNotStored = "%s cannot hold the text it was given";
// ENothingToStamp carries this text. RunBatch raises it for a stamp before it touches any file.
inline constexpr const char* SNothingToStamp =
    "No checked field has a default value: nothing to stamp";
// The first %s is the table file's path. The second is the kept copy, that path with ".bad"
// appended.
inline constexpr const char* STableFileCut =
    "%s is cut short: the rows before the cut were read; a copy of the file was kept as %s";
inline constexpr const char* STableFileIncorrect =
    "%s: The data is incorrect; a copy of the file was kept as %s";
inline constexpr const char* SNoDamagedCopy = "%s: %s; no copy of the file could be kept (%s)";
// DescribeCutCell fills it in this order: column name, row name, the column's width in bytes, then
// the table file's path.
inline constexpr const char* SCellCut = "the %s of %s was cut to %zu bytes in %s";
// Asked once for all dropped files; the answer is a TDropAnswer.
inline constexpr const char* SUpdateMultipleFiles = "Update multiple files?";
inline constexpr const char* SOutOfMemory = "Out of memory";
// The %s is the extension as the user typed it.
inline constexpr const char* SUnknownImageType =
    "\"%s\" is not an image type Pictavo reads: .jpg, .jpeg, .tif, .tiff or .psd";
// Raised by CurrentFreedesktopSite when it cannot place the user's folders.
inline constexpr const char* SNoUserFolders =
    "Cannot tell where your desktop files are: neither XDG_DATA_HOME nor HOME is set";
inline constexpr const char* SNoExecutablePath = "Cannot tell the path of the running program";
inline constexpr const char* SCannotDeleteFile = "Cannot delete file \"%s\"";
inline constexpr const char* SPathNotInEntry = "A desktop entry cannot name the program at %s";

} // namespace Pictavo::Core::Messages
