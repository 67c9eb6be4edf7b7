// The stamping workflow over the field table: read a file into the table,
// write the table's changes back into the file. Stamping one file is
// LoadFile, CopyColumn(DefaultValue -> Value), SaveFile.
#pragma once

#include "kestrix/base/RewriteInPlace.h"
#include "kestrix/platform/Exceptions.h"
#include "pictavo/core/FieldTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Pictavo::Core {

// A save that would not write what the table holds: the file changed since
// it was loaded, or two rows naming one value disagree. The file is untouched.
class ESaveRefused : public Kestrix::Exif::Exception {
public:
    using Exception::Exception;
};

// One property row whose value differs from what was read from the file.
struct TFieldChange {
    std::string FieldName;
    std::string OldText;
    std::string NewText;

    bool operator==(const TFieldChange&) const = default;
};

// Reads the file into the table: the rows FullFileName (the path as given),
// FileName and FilePath (the folder, ending with its separator), then one row
// per shown listed field in list order (see TFieldTable::SetRow). Raises
// EUnsupportedGraphicFormat for a file in none of the known formats; a
// failure leaves the table as it was. Leaves the cursor on the first row.
void LoadFile(TFieldTable& table, const std::string& fileName);

// The property rows whose Value differs from OrigValue, in row order; a list
// row differs when its lines differ.
std::vector<TFieldChange> PendingChanges(const TFieldTable& table);

// A dry run of SaveFile for these changes: the same checks against the file
// and between the rows (ESaveRefused, or the containers' errors), and the
// changes returned, but nothing written.
std::vector<TFieldChange> CheckSave(const std::string& fileName,
                                    const std::vector<TFieldChange>& changes);

// Writes the changed rows, and only those, into the file in one rewrite;
// nothing is written when no row changed. Before writing, the file's values
// of the changed rows must still be what the table read from it, and the
// changed rows must not disagree about a value the file holds once (ESaveRefused).
// A failure leaves the file byte-identical and the table as it was; after a
// successful save every property row shows the file's new values. Returns
// the changes written. Leaves the cursor on the first row.
std::vector<TFieldChange> SaveFile(TFieldTable& table, const std::string& fileName);

// The Save command: SaveFile into the file the table shows, the Value of its
// row FullFileName (found ignoring case); nothing without that row.
std::vector<TFieldChange> SaveShownFile(TFieldTable& table);

class TImageMetadata;

// A save whose new file is written beside the old one but not yet in its
// place; dropping it uncommitted leaves the file as it was.
class TPreparedSave {
public:
    TPreparedSave();
    ~TPreparedSave();
    TPreparedSave(TPreparedSave&&) noexcept;
    TPreparedSave& operator=(TPreparedSave&&) noexcept;

    const std::vector<TFieldChange>& Changes() const { return FChanges; }
    // The size of the file as it was loaded.
    std::int64_t FileSize() const;
    // Puts the new file in place and commits the table's rows, as SaveFile
    // does. With `syncFolder` the rename is forced to the disk at once.
    void Commit(TFieldTable& table, bool syncFolder);
    // Commit in two steps, for a caller that keeps the tables of only some
    // files: the file first, a table's rows later (after the file is in place).
    void CommitFile(bool syncFolder);
    void CommitRows(TFieldTable& table) const;

private:
    friend TPreparedSave PrepareSave(const TFieldTable& table, const std::string& fileName,
                                     bool flushData);
    friend TPreparedSave PrepareStamp(TFieldTable& table, const std::string& fileName,
                                      bool flushData);
    std::vector<TFieldChange> FChanges;
    std::unique_ptr<TImageMetadata> FMetadata;
    std::unique_ptr<Kestrix::Exif::TFileReplacement> FReplacement;
};

// SaveFile up to the moment the new file would take the old one's place.
// Without `flushData` the new file is not forced to the disk: the caller does
// that for many files at once (SyncFileSystem) before committing them.
TPreparedSave PrepareSave(const TFieldTable& table, const std::string& fileName,
                          bool flushData = true);

// LoadFile, CopyColumn(DefaultValue -> Value) and PrepareSave in one, reading
// the file once: the values the table reads are the ones the new file is made
// from, so the file cannot have changed in between. The table holds the file's
// values (and the defaults) unless the file could not be read. A file that
// cannot be opened for writing is read as LoadFile does, so that one already
// holding every default is found unchanged.
TPreparedSave PrepareStamp(TFieldTable& table, const std::string& fileName, bool flushData = true);

// The folder part of a path, ending with its separator; empty for a bare name.
std::string ExtractFilePath(const std::string& fileName);
// The part after the last separator.
std::string ExtractFileName(const std::string& fileName);

} // namespace Pictavo::Core
