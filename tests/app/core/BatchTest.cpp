// Batches of files: stamping with the checked defaults, failures, progress,
// cancelling, threads, dry runs and dropped files.
#include "pictavo/core/Batch.h"

#include "CoreTestSupport.h"

#include <fcntl.h>
#include <functional>
#include <linux/fs.h>
#include <mutex>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Pictavo::Core::Testing {
namespace {

// A table with the sample's rows, City and Keywords checked with defaults.
TFieldTable StampTable(const std::string& anyFile) {
    // Loads a real file first so the rows match a real load, then gives two rows defaults and
    // checks them, which is what RunBatch stamps. FindRow results are used without a null check,
    // so both names must exist in the loaded table.
    TFieldTable table;
    LoadFile(table, anyFile);
    TFieldRow* city = table.FindRow("IPTCCity");
    city->DefaultValue = "Paris";
    city->Checked = true;
    TFieldRow* keywords = table.FindRow("SDAKeywords");
    // Keywords is a list field: its default holds one item per CRLF-terminated line, here the two
    // items lake and sunset.
    keywords->DefaultValue = "lake\r\nsunset\r\n";
    keywords->Checked = true;
    return table;
}

// Records what the handler saw.
struct TRecorder {
    // One mutex guards both vectors, since with Jobs above one the handler may be called from
    // several threads at once.
    std::mutex Mutex;
    std::vector<TFileResult> Results;
    std::vector<TBatchProgress> Progress;

    // The returned handler captures this, so the recorder must outlive the RunBatch call that uses
    // it. Each call appends the result and the progress under one lock, so Results[i] and
    // Progress[i] always come from the same report.
    TFileDoneHandler Handler() {
        return [this](const TFileResult& result, const TBatchProgress& progress) {
            const std::lock_guard lock(Mutex);
            Results.push_back(result);
            Progress.push_back(progress);
        };
    }
};

class BatchTest : public CoreTest {
protected:
    // Makes count scratch copies, cycling through the samples: for example i = 4 copies
    // SampleNames[1] as "file4-sample.tif". The index in the name keeps every target distinct, so
    // Copies(70) gives 70 separate files. The name's suffix is picked with i % 3, the same sample
    // name while SampleNames holds three entries.
    std::vector<std::string> Copies(int count) {
        std::vector<std::string> files;
        for (int i = 0; i < count; ++i) {
            files.push_back(Copy(SampleNames[static_cast<std::size_t>(i) % SampleNames.size()],
                                 "file" + std::to_string(i) + "-" +
                                     SampleNames[static_cast<std::size_t>(i) % 3]));
        }
        return files;
    }
};

// A fresh empty table and a loaded one with every row checked but no defaults must both be refused
// with ENothingToStamp; the byte comparison at the end shows neither attempt wrote to the file.
TEST_F(BatchTest, AStampWithoutCheckedDefaultsSaysSoAndWritesNothing) {
    const std::vector<std::string> files = Copies(2);
    const Bytes before = ReadFileBytes(files[0]);
    TFieldTable fresh;
    TFieldTable loaded;
    LoadFile(loaded, files[0]);
    // Checked rows with empty defaults are no defaults either.
    loaded.ToggleChecked();
    // The same expectation runs for both tables; a normal return from RunBatch is recorded as a
    // failure.
    for (TFieldTable* table : {&fresh, &loaded}) {
        try {
            RunBatch(*table, files, {});
            ADD_FAILURE() << "stamped";
        } catch (const ENothingToStamp& error) {
            EXPECT_STREQ(error.what(), "No checked field has a default value: nothing to stamp");
        }
    }
    EXPECT_EQ(ReadFileBytes(files[0]), before);
}

// Three copies, one of each sample format, must all get the same two changes and be reported once
// each, in file order.
TEST_F(BatchTest, EveryFileIsStampedAndReportedWithItsChanges) {
    const std::vector<std::string> files = Copies(3);
    TFieldTable table = StampTable(files[0]);
    TRecorder recorder;
    const TBatchSummary summary = RunBatch(table, files, {}, recorder.Handler());
    EXPECT_EQ(summary.Total, 3u);
    EXPECT_EQ(summary.Stamped, 3u);
    EXPECT_EQ(summary.Failed, 0u);
    ASSERT_EQ(recorder.Results.size(), 3u);
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(files[i]);
        const TFileResult& result = recorder.Results[i];
        EXPECT_EQ(result.Index, i);
        EXPECT_EQ(result.FileName, files[i]);
        EXPECT_EQ(result.Status, TFileStatus::fsStamped);
        // Each change is the field name, the sample's old value and the new default; the old
        // keywords are "lake\r\nmountains\r\n".
        EXPECT_EQ(result.Changes,
                  (std::vector<TFieldChange>{
                      {"IPTCCity", "Zürich", "Paris"},
                      {"SDAKeywords", "lake\r\nmountains\r\n", "lake\r\nsunset\r\n"}}));
        // With the default single job, reports arrive in file order, so the i-th report has Done
        // equal to i + 1 out of 3.
        EXPECT_EQ(recorder.Progress[i].Done, i + 1);
        EXPECT_EQ(recorder.Progress[i].Total, 3u);
        EXPECT_EQ(ReadField(files[i], "IPTCCity"), "Paris");
        EXPECT_EQ(ReadField(files[i], "SDAKeywords"), "lake\r\nsunset\r\n");
        // ObjectName is not checked in the table, so it keeps the sample's value: only checked
        // rows with defaults are written.
        EXPECT_EQ(ReadField(files[i], "IPTCObjectName"), "Sample image");
    }
    // The table shows the last file as the workflow left it.
    EXPECT_EQ(table.FindRow("FullFileName")->Value, files.back());
    // OrigValue now equals the stamped city, so the table was filled from the file as written, not
    // from the file before the stamp.
    EXPECT_EQ(table.FindRow("IPTCCity")->OrigValue, "Paris");
}

// A file named twice is not merged into one entry: both are counted as stamped, and the second
// stamp leaves the same values.
TEST_F(BatchTest, AFileNamedTwiceIsStampedTwiceToTheSameResult) {
    const std::string file = Copies(1)[0];
    TFieldTable table = StampTable(file);
    TRecorder recorder;
    const TBatchSummary summary = RunBatch(table, {file, file}, {}, recorder.Handler());
    EXPECT_EQ(summary.Stamped, 2u);
    EXPECT_EQ(ReadField(file, "IPTCCity"), "Paris");
    EXPECT_EQ(ReadField(file, "SDAKeywords"), "lake\r\nsunset\r\n");
    // Once stamped, the file has nothing left to change.
    EXPECT_EQ(RunBatch(table, {file}, {}).Unchanged, 1u);
}

// Runs once without and once with KeepGoing. Without it, the bad second file ends the batch: one
// file is stamped and the last two are counted as NotStarted. With it, all three good copies are
// stamped around the failure.
TEST_F(BatchTest, TheFirstFailureStopsTheBatchUnlessToldToGoOn) {
    for (const bool keepGoing : {false, true}) {
        SCOPED_TRACE(keepGoing ? "keep going" : "stop");
        std::vector<std::string> files = Copies(3);
        const fs::path bad = FFolder / "bad.jpg";
        // Two bytes that are no image, so loading this file fails with "Unsupported graphic
        // format".
        WriteFileBytes(bad, {'n', 'o'});
        // Inserted at index 1, so one good copy comes before it and two come after.
        files.insert(files.begin() + 1, bad.string());
        const Bytes lastBefore = ReadFileBytes(files.back());
        TFieldTable table = StampTable(files[0]);
        TRecorder recorder;
        TBatchOptions options;
        options.KeepGoing = keepGoing;
        const TBatchSummary summary = RunBatch(table, files, options, recorder.Handler());
        EXPECT_EQ(summary.Failed, 1u);
        EXPECT_EQ(summary.StoppedByFailure, !keepGoing);
        EXPECT_EQ(summary.Stamped, keepGoing ? 3u : 1u);
        EXPECT_EQ(summary.NotStarted, keepGoing ? 0u : 2u);
        // The failure is found by its Index, not by its place among the reports.
        const auto failed =
            std::ranges::find(recorder.Results, std::size_t{1}, &TFileResult::Index);
        ASSERT_NE(failed, recorder.Results.end());
        EXPECT_EQ(failed->Status, TFileStatus::fsFailed);
        EXPECT_EQ(failed->Error, "Unsupported graphic format");
        EXPECT_EQ(recorder.Progress.back().Failed, 1u);
        // The last file's bytes stay as they were exactly when the batch stopped before reaching
        // it.
        EXPECT_EQ(ReadFileBytes(files.back()) == lastBefore, !keepGoing);
    }
}

// Makes a file one that may not be opened for writing, even by root (which
// the permission bits do not stop), for as long as it lives.
class TUnwritable {
public:
    // Takes away the write bits first; if chmod fails it returns with FImmutable false. Since root
    // ignores permission bits, it then tries to set the immutable attribute through the flags
    // ioctl, which needs file system support and privilege; FImmutable records whether this
    // worked.
    explicit TUnwritable(const std::string& path) : FPath(path) {
        if (::chmod(path.c_str(), 0444) != 0) {
            return;
        }
        // A read-only handle is enough for the get and set flags ioctls.
        const int handle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        if (handle >= 0 && ::ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0) {
            flags |= FS_IMMUTABLE_FL;
            FImmutable = ::ioctl(handle, FS_IOC_SETFLAGS, &flags) == 0;
        }
        if (handle >= 0) {
            ::close(handle);
        }
    }
    // Clears the immutable flag before chmod, because an immutable file refuses attribute changes
    // and cannot be deleted, which would make TearDown's remove_all fail. The flag is only cleared
    // when this object set it.
    ~TUnwritable() {
        const int handle = ::open(FPath.c_str(), O_RDONLY | O_CLOEXEC);
        int flags = 0;
        if (FImmutable && handle >= 0 && ::ioctl(handle, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(handle, FS_IOC_SETFLAGS, &flags);
        }
        if (handle >= 0) {
            ::close(handle);
        }
        ::chmod(FPath.c_str(), 0644);
    }
    // Copies are deleted because each copy's destructor would undo the flag and the mode again.
    TUnwritable(const TUnwritable&) = delete;
    TUnwritable& operator=(const TUnwritable&) = delete;

    // Whether opening it for writing fails here.
    bool Holds() const {
        // Tries a read-write open: any failure counts as holding; a successful open is closed at
        // once and reported as not holding.
        const int handle = ::open(FPath.c_str(), O_RDWR | O_CLOEXEC);
        if (handle < 0) {
            return true;
        }
        ::close(handle);
        return false;
    }

private:
    std::string FPath;
    // True only when this object set the immutable flag itself.
    bool FImmutable = false;
};

// A stamp reads a file once, opened for writing; a file that may not be
// written is still read, so that one already holding every default is found
// unchanged, and one that needs a change fails with the system's reason.
TEST_F(BatchTest, AFileThatMayNotBeWrittenIsUnchangedWhenItHoldsTheDefaults) {
    const std::vector<std::string> files = Copies(2);
    TFieldTable table = StampTable(files[0]);
    // File 0 is stamped beforehand so it already holds every default, while file 1 still needs
    // both changes.
    ASSERT_EQ(RunBatch(table, {files[0]}, {}).Stamped, 1u);
    const Bytes stamped = ReadFileBytes(files[0]);
    const Bytes other = ReadFileBytes(files[1]);
    const TUnwritable first(files[0]);
    const TUnwritable second(files[1]);
    // If neither the mode nor the flag stops a writable open here, the situation cannot be built,
    // so the test is skipped rather than failed.
    if (!first.Holds() || !second.Holds()) {
        GTEST_SKIP() << "files here can be opened for writing whatever their flags";
    }
    TRecorder recorder;
    TBatchOptions options;
    options.KeepGoing = true;
    const TBatchSummary summary = RunBatch(table, files, options, recorder.Handler());
    // File 0 is read and found unchanged though it cannot be written; file 1 needs a change and
    // fails. Only a non-empty error is checked, since its wording comes from the system.
    EXPECT_EQ(summary.Unchanged, 1u);
    EXPECT_EQ(summary.Failed, 1u);
    const auto failed = std::ranges::find(recorder.Results, std::size_t{1}, &TFileResult::Index);
    ASSERT_NE(failed, recorder.Results.end());
    EXPECT_EQ(failed->Status, TFileStatus::fsFailed);
    EXPECT_FALSE(failed->Error.empty());
    // Neither file's bytes changed, the failed one included.
    EXPECT_EQ(ReadFileBytes(files[0]), stamped);
    EXPECT_EQ(ReadFileBytes(files[1]), other);
}

TEST_F(BatchTest, SeveralThreadsStampEveryFileOnce) {
    const std::vector<std::string> files = Copies(12);
    TFieldTable table = StampTable(files[0]);
    TRecorder recorder;
    TBatchOptions options;
    // Three jobs share twelve files, one of each sample format four times over.
    options.Jobs = 3;
    const TBatchSummary summary = RunBatch(table, files, options, recorder.Handler());
    EXPECT_EQ(summary.Stamped, files.size());
    ASSERT_EQ(recorder.Results.size(), files.size());
    // Marking through at() throws on an Index out of range, and a repeated Index leaves another
    // slot false, so the count below proves each file was reported exactly once.
    std::vector<bool> seen(files.size());
    for (std::size_t i = 0; i < recorder.Results.size(); ++i) {
        seen.at(recorder.Results[i].Index) = true;
        // Done rises by one per report even across threads, so progress follows the order reports
        // are delivered, not the file index.
        EXPECT_EQ(recorder.Progress[i].Done, i + 1);
    }
    EXPECT_EQ(std::ranges::count(seen, true), static_cast<long>(files.size()));
    for (const std::string& file : files) {
        EXPECT_EQ(ReadField(file, "IPTCCity"), "Paris") << file;
    }
    // Even with threads, the table ends showing the last file of the list, not the last one to
    // finish.
    EXPECT_EQ(table.FindRow("FullFileName")->Value, files.back());
}

// New files are forced to the disk and put in place a group at a time.
TEST_F(BatchTest, MoreFilesThanAGroupHoldsAreAllStamped) {
    // Seventy files with two jobs are more than one group holds, so several groups are put in
    // place.
    const std::vector<std::string> files = Copies(70);
    TFieldTable table = StampTable(files[0]);
    TBatchOptions options;
    options.Jobs = 2;
    EXPECT_EQ(RunBatch(table, files, options).Stamped, files.size());
    for (const std::string& file : files) {
        EXPECT_EQ(ReadField(file, "IPTCCity"), "Paris") << file;
    }
    // Exactly seventy entries remain in the folder, so no temporary file is left after the groups
    // are put in place.
    EXPECT_EQ(std::distance(fs::directory_iterator(FFolder), fs::directory_iterator()), 70);
}

TEST_F(BatchTest, ADryRunReportsTheChangesAndWritesNothing) {
    const std::vector<std::string> files = Copies(3);
    std::vector<Bytes> before;
    for (const std::string& file : files) {
        before.push_back(ReadFileBytes(file));
    }
    TFieldTable table = StampTable(files[0]);
    // ObjectName and DocumentTitle get different defaults and are both checked; the loop below
    // expects every file to fail for it.
    table.FindRow("IPTCObjectName")->DefaultValue = "One";
    table.FindRow("IPTCObjectName")->Checked = true;
    table.FindRow("IPTCPSDocumentTitle")->DefaultValue = "Other";
    table.FindRow("IPTCPSDocumentTitle")->Checked = true;
    TRecorder recorder;
    TBatchOptions options;
    options.DryRun = true;
    options.KeepGoing = true;
    RunBatch(table, files, options, recorder.Handler());
    // The conflict a real stamp would meet is found without writing.
    for (const TFileResult& result : recorder.Results) {
        EXPECT_EQ(result.Status, TFileStatus::fsFailed);
    }
    // With the title unchecked, three changes remain per file: City, Keywords and ObjectName. A
    // dry run still counts the files in Stamped, with the status fsWouldStamp.
    table.FindRow("IPTCPSDocumentTitle")->Checked = false;
    recorder.Results.clear();
    const TBatchSummary summary = RunBatch(table, files, options, recorder.Handler());
    EXPECT_EQ(summary.Stamped, 3u);
    for (const TFileResult& result : recorder.Results) {
        EXPECT_EQ(result.Status, TFileStatus::fsWouldStamp);
        EXPECT_EQ(result.Changes.size(), 3u);
    }
    for (std::size_t i = 0; i < files.size(); ++i) {
        // After both dry runs every file still has its original bytes.
        EXPECT_EQ(ReadFileBytes(files[i]), before[i]) << files[i];
    }
}

TEST_F(BatchTest, ACancelledBatchStartsNoFurtherFile) {
    std::vector<std::string> files = Copies(4);
    // A file that fails is reported at once; the handler cancels there.
    const fs::path bad = FFolder / "bad.jpg";
    WriteFileBytes(bad, {'n', 'o'});
    // The bad file goes first, so the first report is its failure.
    files.insert(files.begin(), bad.string());
    // The table is built from files[1], the first good copy, since files[0] cannot be loaded.
    TFieldTable table = StampTable(files[1]);
    std::stop_source stop;
    std::size_t calls = 0;
    TBatchOptions options;
    options.KeepGoing = true;
    // The handler cancels on its first call, after the bad file, so it runs once and the four good
    // copies are counted as NotStarted.
    const TBatchSummary summary = RunBatch(
        table, files, options,
        [&](const TFileResult&, const TBatchProgress&) {
            ++calls;
            stop.request_stop();
        },
        stop.get_token());
    EXPECT_EQ(calls, 1u);
    EXPECT_TRUE(summary.Cancelled);
    EXPECT_EQ(summary.NotStarted, 4u);
    // The first good copy keeps its sample city, so it was never written.
    EXPECT_EQ(ReadField(files[1], "IPTCCity"), "Zürich");

    std::stop_source before;
    before.request_stop();
    // A token stopped before the call leaves every file NotStarted, even with no handler given.
    EXPECT_EQ(RunBatch(table, files, {}, {}, before.get_token()).NotStarted, files.size());
}

// A file saved on its own is in place when it is reported, and a cancel from
// that report leaves the next file unstarted; grouped files are reported only
// once the whole group is in place, too late to cancel any of them.
TEST_F(BatchTest, FilesSavedOneAtATimeAreReportedInPlaceAndCancelledBeforeTheNext) {
    using TRun = std::function<TBatchSummary(TFieldTable&, const std::vector<std::string>&,
                                             const TFileDoneHandler&, std::stop_token)>;
    // Wraps RunBatch with a set GroupFiles, so each case below has the same signature.
    const auto withGroup = [](std::size_t groupFiles) -> TRun {
        return [groupFiles](TFieldTable& table, const std::vector<std::string>& files,
                            const TFileDoneHandler& onFileDone, std::stop_token stop) {
            TBatchOptions options;
            options.GroupFiles = groupFiles;
            return RunBatch(table, files, options, onFileDone, std::move(stop));
        };
    };
    const auto dropped = [](TFieldTable& table, const std::vector<std::string>& files,
                            const TFileDoneHandler& onFileDone, std::stop_token stop) {
        // Dropped files answered with daYes are stamped, which makes them a third one-at-a-time
        // path.
        return HandleDroppedFiles(table, files, TDropAnswer::daYes, onFileDone, std::move(stop));
    };
    struct TCase {
        const char* What;
        TRun Run;
        std::size_t Stamped;
    };
    // The handler cancels at its first report. Paths that save one file at a time stamp only one;
    // a group of 32 holds all three files and puts them in place before any report, so all three
    // are stamped.
    const TCase cases[] = {
        {"one at a time", withGroup(1), 1},
        {"the files a session starts with", StampStartFiles, 1},
        {"dropped files", dropped, 1},
        {"grouped", withGroup(32), 3},
    };
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.What);
        const std::vector<std::string> files = Copies(3);
        TFieldTable table = StampTable(files[0]);
        std::stop_source stop;
        std::vector<std::string> citiesWhenReported;
        const TBatchSummary summary = test.Run(
            table, files,
            [&](const TFileResult& result, const TBatchProgress&) {
                // Reading the city inside the handler shows whether the file was already in place
                // when it was reported.
                citiesWhenReported.push_back(ReadField(result.FileName, "IPTCCity"));
                stop.request_stop();
            },
            stop.get_token());
        EXPECT_EQ(summary.Stamped, test.Stamped);
        // Cancelled is expected exactly when some file was left unstamped.
        EXPECT_EQ(summary.Cancelled, test.Stamped < files.size());
        EXPECT_EQ(citiesWhenReported, std::vector<std::string>(test.Stamped, "Paris"));
        for (std::size_t i = 0; i < files.size(); ++i) {
            EXPECT_EQ(ReadField(files[i], "IPTCCity"), i < test.Stamped ? "Paris" : "Zürich");
        }
    }
}

TEST_F(BatchTest, DroppedFilesAreStampedLoadedOrLeftAloneByTheAnswer) {
    struct TCase {
        TDropAnswer Answer;
        const char* City;
        std::size_t Handled;
    };
    // daYes stamps both files, daNo leaves their city but still reports both, and daCancel reports
    // none.
    for (const TCase test :
         {TCase{TDropAnswer::daYes, "Paris", 2}, TCase{TDropAnswer::daNo, "Zürich", 2},
          TCase{TDropAnswer::daCancel, "Zürich", 0}}) {
        const std::vector<std::string> files = Copies(2);
        TFieldTable table = StampTable(files[0]);
        // A copy of the table before the call, so daCancel can be shown to leave it untouched.
        const TFieldTable before = table;
        TRecorder recorder;
        const TBatchSummary summary =
            HandleDroppedFiles(table, files, test.Answer, recorder.Handler());
        EXPECT_EQ(recorder.Results.size(), test.Handled);
        for (const std::string& file : files) {
            EXPECT_EQ(ReadField(file, "IPTCCity"), test.City);
        }
        if (test.Answer == TDropAnswer::daCancel) {
            EXPECT_TRUE(summary.Cancelled);
            EXPECT_EQ(table, before);
        } else {
            // The table ends showing the last dropped file.
            EXPECT_EQ(table.FindRow("FullFileName")->Value, files.back());
            // With daNo the table shows the file's own city, so the files were loaded rather than
            // stamped.
            EXPECT_EQ(table.FindRow("IPTCCity")->Value, test.City);
        }
    }
}

} // namespace
} // namespace Pictavo::Core::Testing
