// Batches of files: the command-line stamp and the files dropped on the main
// window. Each file is loaded into a copy of the table, stamped with the
// checked defaults and saved; files may run on several threads, progress is
// reported after each file, and a batch can be cancelled between files.
#pragma once

#include "kestrix/platform/Exceptions.h"
#include "pictavo/core/FieldTable.h"
#include "pictavo/core/Workflow.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <stop_token>
#include <string>
#include <vector>

namespace Pictavo::Core {

// A stamp whose table has no checked row with a default: it would write
// nothing the user chose, so it writes nothing at all.
class ENothingToStamp : public Kestrix::Exif::Exception {
public:
    ENothingToStamp();
};

enum class TBatchAction {
    baStamp, // load, copy the checked defaults into the values, save
    baLoad,  // load only: the table ends showing the last file
};

struct TBatchOptions {
    TBatchAction Action = TBatchAction::baStamp;
    // Files stamped at the same time; 0 counts as 1.
    unsigned Jobs = 1;
    // Without it the first failure stops the batch: no further file starts.
    bool KeepGoing = false;
    // Checks and reports each file's changes without writing any file.
    bool DryRun = false;
    // New files forced to the disk together before they replace their files:
    // one flush for many files is much faster, but a group's files are
    // reported, and a cancel is seen, only once the whole group is in place.
    // 1 (or 0) saves each file completely before the next one starts.
    std::size_t GroupFiles = 32;
};

enum class TFileStatus {
    fsStamped,    // written
    fsUnchanged,  // the file already held every checked default
    fsWouldStamp, // a dry run found changes
    fsLoaded,     // read into the table only
    fsFailed,
};

struct TFileResult {
    std::size_t Index = 0; // in the batch's list of files
    std::string FileName;
    TFileStatus Status = TFileStatus::fsFailed;
    std::vector<TFieldChange> Changes;
    // What went wrong with the file (a file that cannot be opened: the
    // system's reason alone).
    std::string Error;
};

struct TBatchProgress {
    std::size_t Done = 0;
    std::size_t Failed = 0;
    std::size_t Total = 0;
    std::chrono::duration<double> Elapsed{};
};

struct TBatchSummary {
    std::size_t Total = 0;
    std::size_t Stamped = 0; // written, or found to need writing in a dry run
    std::size_t Unchanged = 0;
    std::size_t Loaded = 0;
    std::size_t Failed = 0;
    std::size_t NotStarted = 0;
    bool Cancelled = false;
    bool StoppedByFailure = false;
    std::chrono::duration<double> Elapsed{};
};

// Called once per finished file, one call at a time, in the order files
// finish; it must not raise.
using TFileDoneHandler = std::function<void(const TFileResult&, const TBatchProgress&)>;

// True when some checked property row has a non-empty default.
bool HasCheckedDefaults(const TFieldTable& table);

// Runs the batch. Raises ENothingToStamp before touching any file when a
// stamp has no checked default. Afterwards the table shows the last file of
// the list that was handled, as the one-file workflow leaves it.
TBatchSummary RunBatch(TFieldTable& table, const std::vector<std::string>& files,
                       const TBatchOptions& options, const TFileDoneHandler& onFileDone = {},
                       std::stop_token stop = {});

// The files a desktop session is started with, stamped before its window
// shows: one at a time, each reported once it is saved, a cancel seen before
// the next file starts, and the first failure ending the batch.
TBatchSummary StampStartFiles(TFieldTable& table, const std::vector<std::string>& files,
                              const TFileDoneHandler& onFileDone = {}, std::stop_token stop = {});

// The answer to "Update multiple files?", asked once for any dropped files.
enum class TDropAnswer { daYes, daNo, daCancel };

// Yes stamps the dropped files one after the other, No only loads them, and
// Cancel touches nothing. Files are handled as StampStartFiles handles them.
TBatchSummary HandleDroppedFiles(TFieldTable& table, const std::vector<std::string>& files,
                                 TDropAnswer answer, const TFileDoneHandler& onFileDone = {},
                                 std::stop_token stop = {});

} // namespace Pictavo::Core
