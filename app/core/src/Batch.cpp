#include "pictavo/core/Batch.h"

#include "kestrix/platform/FileSystem.h"
#include "pictavo/core/FieldNames.h"
#include "pictavo/core/Messages.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <new>
#include <optional>
#include <thread>

namespace Pictavo::Core {

namespace {

using TClock = std::chrono::steady_clock;

// New files are written and forced to the disk in groups, then put in place:
// one flush for many files instead of one per file, and still no file is
// replaced by content that is not on the disk.
constexpr std::int64_t GroupBytes = std::int64_t{256} << 20;
// Threads that let the replaced files' old contents go.
constexpr std::size_t ReleaseThreads = 8;

// Each result names its file, so an open failure gives only the system's reason.
std::string FailureMessage(const std::exception& error) {
    if (const auto* open = dynamic_cast<const Kestrix::Exif::EFOpenError*>(&error)) {
        return open->GetReason();
    }
    return dynamic_cast<const std::bad_alloc*>(&error) ? Messages::SOutOfMemory : error.what();
}

// Lets the old contents of replaced files go on threads of its own. Freeing a
// file's storage hardly uses the processor but may wait on the disk (where
// freed blocks are discarded as they are freed): several at once take little
// longer than one, and the files after them need not wait. Destroying the
// releaser waits until all are gone.
class TReleaser {
public:
    TReleaser() = default;
    ~TReleaser() {
        {
            const std::lock_guard lock(FMutex);
            FClosing = true;
        }
        FChanged.notify_all();
    }
    TReleaser(const TReleaser&) = delete;
    TReleaser& operator=(const TReleaser&) = delete;

    void Add(TPreparedSave save) {
        {
            const std::lock_guard lock(FMutex);
            FWaiting.push_back(std::move(save));
            if (FThreads.size() < ReleaseThreads && FThreads.size() < FWaiting.size() + FBusy) {
                FThreads.emplace_back([this] { Run(); });
            }
        }
        FChanged.notify_one();
    }

private:
    void Run() {
        std::unique_lock lock(FMutex);
        for (;;) {
            FChanged.wait(lock, [this] { return !FWaiting.empty() || FClosing; });
            if (FWaiting.empty()) {
                return;
            }
            TPreparedSave save = std::move(FWaiting.back());
            FWaiting.pop_back();
            ++FBusy;
            lock.unlock();
            save = TPreparedSave();
            lock.lock();
            --FBusy;
        }
    }

    std::mutex FMutex;
    std::condition_variable FChanged;
    std::vector<TPreparedSave> FWaiting;
    std::size_t FBusy = 0;
    bool FClosing = false;
    // Last, so that they are joined before the rest goes.
    std::vector<std::jthread> FThreads;
};

// A file whose new version waits for its group to be committed.
struct TPendingFile {
    TFileResult Result;
    TFieldTable Table;
    TPreparedSave Save;
};

// Loads the file and, for a stamp, prepares its new version; a result with
// changes and no failure waits in `save`.
TFileResult HandleFile(TFieldTable& table, const std::string& fileName,
                       const TBatchOptions& options, TPreparedSave& save, bool flushData) {
    TFileResult result;
    result.FileName = fileName;
    try {
        if (options.Action == TBatchAction::baLoad) {
            LoadFile(table, fileName);
            result.Status = TFileStatus::fsLoaded;
            return result;
        }
        if (options.DryRun) {
            LoadFile(table, fileName);
            table.CopyColumn(TFieldColumn::fcDefaultValue, TFieldColumn::fcValue);
            result.Changes = CheckSave(fileName, PendingChanges(table));
            result.Status =
                result.Changes.empty() ? TFileStatus::fsUnchanged : TFileStatus::fsWouldStamp;
            return result;
        }
        save = PrepareStamp(table, fileName, flushData);
        result.Changes = save.Changes();
        result.Status = result.Changes.empty() ? TFileStatus::fsUnchanged : TFileStatus::fsStamped;
    } catch (const std::exception& error) {
        result.Status = TFileStatus::fsFailed;
        result.Error = FailureMessage(error);
    }
    return result;
}

// The shared state of one batch; workers take the next file from it.
class TBatchRun {
public:
    TBatchRun(const TFieldTable& table, const std::vector<std::string>& files,
              const TBatchOptions& options, const TFileDoneHandler& onFileDone,
              std::stop_token stop, std::size_t workers)
        : FInitialTable(table), FFiles(files), FOptions(options), FOnFileDone(onFileDone),
          FStop(std::move(stop)), FStart(TClock::now()), FWorkersLeft(workers) {
        FSummary.Total = files.size();
    }

    // Takes files until none is left; a stamped file of a grouped batch goes
    // to the committer, the others are reported here.
    void Work() {
        const TWorkerDone done(*this);
        const bool oneByOne = !IsGrouped();
        while (!FHalted.load() && !FStop.stop_requested()) {
            const std::size_t index = FNext.fetch_add(1);
            if (index >= FFiles.size()) {
                break;
            }
            TFieldTable table = FInitialTable;
            TPreparedSave save;
            TFileResult result = HandleFile(table, FFiles[index], FOptions, save, oneByOne);
            result.Index = index;
            if (result.Status == TFileStatus::fsStamped && oneByOne) {
                CommitAlone(result, table, save);
            }
            if (result.Status != TFileStatus::fsStamped || oneByOne) {
                Finish(std::move(result), std::move(table));
                continue;
            }
            Enqueue({std::move(result), std::move(table), std::move(save)});
        }
    }

    bool IsGrouped() const { return FOptions.GroupFiles > 1; }

    // The committer: puts the queued files in place a group at a time while
    // the workers prepare the next ones, so that they never wait for the
    // disk. Returns once every worker is done and the queue is empty.
    void CommitQueued() {
        for (;;) {
            std::vector<TPendingFile> group;
            {
                std::unique_lock lock(FQueueMutex);
                FQueueChanged.wait(lock, [this] { return IsGroupReady() || FWorkersLeft == 0; });
                if (FQueue.empty()) {
                    return;
                }
                group.swap(FQueue);
                FQueueBytes = 0;
            }
            FQueueChanged.notify_all();
            CommitGroup(group);
        }
    }

    // As SaveFile does: the new file is on the disk already.
    static void CommitAlone(TFileResult& result, TFieldTable& table, TPreparedSave& save) {
        try {
            save.Commit(table, true);
        } catch (const std::exception& error) {
            result.Status = TFileStatus::fsFailed;
            result.Error = FailureMessage(error);
        }
    }

    // Forces the group's new files to the disk at once, puts each in place,
    // then forces the renames to the disk.
    void CommitGroup(std::vector<TPendingFile>& group) {
        if (group.empty()) {
            return;
        }
        std::string syncFailure;
        try {
            Kestrix::Exif::SyncFileSystem(group.front().Result.FileName);
        } catch (const std::exception& error) {
            syncFailure = FailureMessage(error);
        }
        for (TPendingFile& pending : group) {
            try {
                if (!syncFailure.empty()) {
                    throw Kestrix::Exif::EWriteError(syncFailure);
                }
                pending.Save.CommitFile(false);
            } catch (const std::exception& error) {
                pending.Result.Status = TFileStatus::fsFailed;
                pending.Result.Error = FailureMessage(error);
            }
        }
        std::vector<std::string> folders;
        for (const TPendingFile& pending : group) {
            const std::string folder = Kestrix::Exif::ExtractFileDir(pending.Result.FileName);
            if (pending.Result.Status == TFileStatus::fsStamped &&
                std::ranges::find(folders, folder) == folders.end()) {
                folders.push_back(folder);
            }
        }
        for (const std::string& folder : folders) {
            Kestrix::Exif::SyncFolder(folder);
        }
        for (TPendingFile& pending : group) {
            Finish(std::move(pending.Result), std::move(pending.Table), std::move(pending.Save));
        }
        group.clear();
    }

    TBatchSummary Summary(TFieldTable& table) {
        FSummary.NotStarted = FSummary.Total - FHandled;
        FSummary.Cancelled = FStop.stop_requested() && FSummary.NotStarted > 0;
        FSummary.Elapsed = TClock::now() - FStart;
        if (FLastTable) {
            if (FLastSave) {
                FLastSave->CommitRows(*FLastTable);
            }
            table = std::move(*FLastTable);
        }
        return FSummary;
    }

private:
    // Marks a worker done however it leaves, so that the committer ends.
    class TWorkerDone {
    public:
        explicit TWorkerDone(TBatchRun& run) : FRun(run) {}
        ~TWorkerDone() {
            {
                const std::lock_guard lock(FRun.FQueueMutex);
                --FRun.FWorkersLeft;
            }
            FRun.FQueueChanged.notify_all();
        }
        TWorkerDone(const TWorkerDone&) = delete;
        TWorkerDone& operator=(const TWorkerDone&) = delete;

    private:
        TBatchRun& FRun;
    };

    bool IsGroupReady() const {
        return FQueue.size() >= FOptions.GroupFiles || FQueueBytes >= GroupBytes;
    }

    // Hands a prepared file to the committer. A worker that runs ahead of
    // the disk waits, so that the new files waiting on it stay few.
    void Enqueue(TPendingFile pending) {
        {
            std::unique_lock lock(FQueueMutex);
            FQueueChanged.wait(lock, [this] {
                return FQueue.size() < 2 * FOptions.GroupFiles && FQueueBytes < GroupBytes;
            });
            FQueueBytes += pending.Save.FileSize();
            FQueue.push_back(std::move(pending));
            if (!IsGroupReady()) {
                return;
            }
        }
        FQueueChanged.notify_all();
    }

    // A file put in place by the committer comes with its save: its rows are
    // committed only into the table the batch ends with, at the end, since
    // reading every field of every file again would cost more than the rest
    // of the commit. Saves no longer needed are let go.
    void Finish(TFileResult result, TFieldTable table,
                std::optional<TPreparedSave> committed = std::nullopt) {
        const std::lock_guard lock(FMutex);
        ++FHandled;
        switch (result.Status) {
        case TFileStatus::fsStamped:
        case TFileStatus::fsWouldStamp:
            ++FSummary.Stamped;
            break;
        case TFileStatus::fsUnchanged:
            ++FSummary.Unchanged;
            break;
        case TFileStatus::fsLoaded:
            ++FSummary.Loaded;
            break;
        case TFileStatus::fsFailed:
            ++FSummary.Failed;
            if (!FOptions.KeepGoing) {
                FHalted = true;
                FSummary.StoppedByFailure = true;
            }
            break;
        }
        if (!FLastIndex || result.Index > *FLastIndex) {
            FLastIndex = result.Index;
            FLastTable = std::move(table);
            if (FLastSave) {
                FReleaser.Add(std::move(*FLastSave));
                FLastSave.reset();
            }
            if (committed && result.Status == TFileStatus::fsStamped) {
                FLastSave = std::move(committed);
                committed.reset();
            }
        }
        if (committed) {
            FReleaser.Add(std::move(*committed));
        }
        if (FOnFileDone) {
            const TBatchProgress progress{FHandled, FSummary.Failed, FSummary.Total,
                                          TClock::now() - FStart};
            FOnFileDone(result, progress);
        }
    }

    const TFieldTable& FInitialTable;
    const std::vector<std::string>& FFiles;
    const TBatchOptions& FOptions;
    const TFileDoneHandler& FOnFileDone;
    const std::stop_token FStop;
    const TClock::time_point FStart;

    // Prepared files waiting for the committer, and the workers still taking files.
    std::mutex FQueueMutex;
    std::condition_variable FQueueChanged;
    std::vector<TPendingFile> FQueue;
    std::int64_t FQueueBytes = 0;
    std::size_t FWorkersLeft = 0;

    std::atomic<std::size_t> FNext{0};
    std::atomic<bool> FHalted{false};
    std::mutex FMutex;
    std::size_t FHandled = 0;
    TBatchSummary FSummary;
    std::optional<std::size_t> FLastIndex;
    std::optional<TFieldTable> FLastTable;
    // The save of the kept table's file when the committer put it in place.
    std::optional<TPreparedSave> FLastSave;
    // Last, so that it is destroyed first: the batch waits for it.
    TReleaser FReleaser;
};

} // namespace

ENothingToStamp::ENothingToStamp() : Exception(Messages::SNothingToStamp) {}

bool HasCheckedDefaults(const TFieldTable& table) {
    return std::ranges::any_of(table.Rows(), [](const TFieldRow& row) {
        return row.IsChecked() && !IsFileRowName(row.Name) &&
               !row.Text(TFieldColumn::fcDefaultValue).empty();
    });
}

TBatchSummary RunBatch(TFieldTable& table, const std::vector<std::string>& files,
                       const TBatchOptions& options, const TFileDoneHandler& onFileDone,
                       std::stop_token stop) {
    if (options.Action == TBatchAction::baStamp && !HasCheckedDefaults(table)) {
        throw ENothingToStamp();
    }
    const std::size_t workers =
        std::min<std::size_t>(std::max(options.Jobs, 1u), std::max<std::size_t>(files.size(), 1));
    TBatchRun run(table, files, options, onFileDone, std::move(stop), workers);
    {
        std::jthread committer;
        if (run.IsGrouped()) {
            committer = std::jthread([&run] { run.CommitQueued(); });
        }
        if (workers == 1) {
            run.Work();
        } else {
            std::vector<std::jthread> threads;
            threads.reserve(workers);
            for (std::size_t i = 0; i < workers; ++i) {
                threads.emplace_back([&run] { run.Work(); });
            }
        }
    }
    return run.Summary(table);
}

namespace {

TBatchOptions OneFileAtATime(TBatchAction action) {
    TBatchOptions options;
    options.Action = action;
    options.GroupFiles = 1;
    return options;
}

} // namespace

TBatchSummary StampStartFiles(TFieldTable& table, const std::vector<std::string>& files,
                              const TFileDoneHandler& onFileDone, std::stop_token stop) {
    return RunBatch(table, files, OneFileAtATime(TBatchAction::baStamp), onFileDone,
                    std::move(stop));
}

TBatchSummary HandleDroppedFiles(TFieldTable& table, const std::vector<std::string>& files,
                                 TDropAnswer answer, const TFileDoneHandler& onFileDone,
                                 std::stop_token stop) {
    if (answer == TDropAnswer::daCancel) {
        TBatchSummary summary;
        summary.Total = files.size();
        summary.NotStarted = files.size();
        summary.Cancelled = true;
        return summary;
    }
    return RunBatch(
        table, files,
        OneFileAtATime(answer == TDropAnswer::daYes ? TBatchAction::baStamp : TBatchAction::baLoad),
        onFileDone, std::move(stop));
}

} // namespace Pictavo::Core
