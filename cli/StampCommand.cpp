// The stamp command: every FILE through the same batch the desktop program
// runs, with the table's checked defaults.
#include "Commands.h"
#include "Json.h"
#include "PictavoCli.h"
#include "kestrix/platform/Environment.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Text.h"
#include "pictavo/core/Batch.h"
#include "pictavo/core/FieldNames.h"
#include "pictavo/core/FieldTableStore.h"
#include "pictavo/core/ListText.h"

#include <ostream>
#include <thread>

namespace Pictavo::Cli {

using namespace Pictavo::Core;
using Kestrix::Exif::Format;

namespace {

// A field is a list when its routed name has the list shape; QuotedValue uses this to choose an
// array or a single string.
bool IsListField(const std::string& fieldName) {
    return RouteFieldName(fieldName).Shape == TFieldShape::shList;
}

// A field's value for people and for JSON alike: a quoted string, or an
// array of quoted strings for a list field.
std::string QuotedValue(const std::string& fieldName, const std::string& text) {
    if (!IsListField(fieldName)) {
        return JsonQuote(text);
    }
    // Elements are joined with a comma and a space, so two elements a and b give ["a", "b"].
    std::string array = "[";
    const char* separator = "";
    for (const std::string& element : SplitListText(text)) {
        array += separator + JsonQuote(element);
        separator = ", ";
    }
    return array + "]";
}

const char* StatusName(TFileStatus status) {
    switch (status) {
    case TFileStatus::fsStamped:
        return "stamped";
    case TFileStatus::fsUnchanged:
        return "unchanged";
    case TFileStatus::fsWouldStamp:
        return "would-stamp";
    case TFileStatus::fsLoaded:
        return "loaded";
    case TFileStatus::fsFailed:
        return "failed";
    }
    // Reached only by a value outside the cases listed above, and such a value is reported as
    // failed.
    return "failed";
}

// Each result is one JSON object on its own line, so --json output holds one object per file. The
// error member is added only when the file failed.
void WriteJsonResult(std::ostream& out, const TFileResult& result) {
    out << "{\"path\": " << JsonQuote(result.FileName) << ", \"status\": \""
        << StatusName(result.Status) << "\", \"changes\": [";
    const char* separator = "";
    for (const TFieldChange& change : result.Changes) {
        out << separator << "{\"field\": " << JsonQuote(change.FieldName)
            << ", \"old\": " << QuotedValue(change.FieldName, change.OldText)
            << ", \"new\": " << QuotedValue(change.FieldName, change.NewText) << '}';
        separator = ", ";
    }
    out << ']';
    if (result.Status == TFileStatus::fsFailed) {
        out << ", \"error\": " << JsonQuote(result.Error);
    }
    out << "}\n";
}

void WriteDryRunResult(std::ostream& out, const TFileResult& result) {
    // A file without changes gets one line. Otherwise the name is followed by one indented old ->
    // new line per field.
    if (result.Changes.empty()) {
        out << result.FileName << ": no change\n";
        return;
    }
    out << result.FileName << '\n';
    for (const TFieldChange& change : result.Changes) {
        out << "  " << change.FieldName << ": " << QuotedValue(change.FieldName, change.OldText)
            << " -> " << QuotedValue(change.FieldName, change.NewText) << '\n';
    }
}

double Rate(std::size_t files, std::chrono::duration<double> elapsed) {
    // Gives files per second, or zero when no time elapsed, which avoids dividing by zero; 30
    // files in 2.0 s give 15.0.
    return elapsed.count() > 0 ? static_cast<double>(files) / elapsed.count() : 0.0;
}

// One line that a terminal keeps rewriting; cleared before anything else is
// written to the error stream.
class TProgressLine {
public:
    TProgressLine(std::ostream& err, bool enabled) : FErr(err), FEnabled(enabled) {}

    void Show(const TBatchProgress& progress) {
        if (FEnabled) {
            // The carriage return goes back to the line start, and ESC[K erases whatever a longer
            // earlier line left behind, so the line is overwritten in place.
            FErr << '\r'
                 << Format("%zu/%zu files, %zu failed, %.1f files/s", progress.Done, progress.Total,
                           progress.Failed, Rate(progress.Done, progress.Elapsed))
                 << "\x1B[K" << std::flush;
            FShown = true;
        }
    }
    // Does nothing unless Show wrote something, so with progress disabled nothing reaches the
    // error stream.
    void Clear() {
        if (FShown) {
            FErr << "\r\x1B[K" << std::flush;
            FShown = false;
        }
    }

private:
    std::ostream& FErr;
    bool FEnabled;
    bool FShown = false;
};

std::string Summary(const TBatchSummary& summary, bool dryRun) {
    std::string text =
        Format("%s %zu %s, %zu unchanged, %zu failed in %.2f s (%.1f files/s)",
               dryRun ? "Would stamp" : "Stamped", summary.Stamped,
               summary.Stamped == 1 ? "file" : "files", summary.Unchanged, summary.Failed,
               summary.Elapsed.count(), Rate(summary.Total - summary.NotStarted, summary.Elapsed));
    // The hint appears only when stopping at a failure actually left some files unstarted.
    if (summary.StoppedByFailure && summary.NotStarted > 0) {
        text += Format("; stopped at the first failure, %zu not started (--keep-going goes on)",
                       summary.NotStarted);
    }
    return text + "\n";
}

TFieldTable LoadTable(const TStampOptions& options, std::ostream& err) {
    const std::string path = options.TablePath.value_or(DefaultFieldTablePath());
    // A table path given explicitly must exist, or an open error is raised. The default path goes
    // straight to the loader, and any loader warning is printed while the table is still used.
    if (options.TablePath && !Kestrix::Exif::FileExists(path)) {
        throw Kestrix::Exif::EFOpenError(path, "No such file or directory");
    }
    TFieldTableLoad load = LoadFieldTableFile(path);
    if (!load.Warning.empty()) {
        err << ProgramName << ": warning: " << load.Warning << '\n';
    }
    return std::move(load.Table);
}

} // namespace

int RunStamp(const TStampOptions& options, std::ostream& out, std::ostream& err) {
    TFieldTable table = LoadTable(options, err);
    TBatchOptions batch;
    batch.DryRun = options.DryRun;
    batch.KeepGoing = options.KeepGoing;
    // Jobs set to 0 means one job per hardware thread. Because hardware_concurrency may return 0,
    // at least one job is always used.
    batch.Jobs =
        options.Jobs != 0 ? options.Jobs : std::max(1u, std::thread::hardware_concurrency());
    // JSON mode never shows progress.
    TProgressLine progress(err, options.ShowProgress && !options.Json);
    const TBatchSummary summary = RunBatch(
        table, options.Files, batch, [&](const TFileResult& result, const TBatchProgress& done) {
            // The progress line is cleared before any error or result is written and redrawn
            // afterwards, so messages never land in the middle of it.
            progress.Clear();
            if (result.Status == TFileStatus::fsFailed) {
                err << ProgramName << ": " << result.FileName << ": " << result.Error << '\n';
            }
            if (options.Json) {
                WriteJsonResult(out, result);
            } else if (options.DryRun && result.Status != TFileStatus::fsFailed) {
                WriteDryRunResult(out, result);
            }
            progress.Show(done);
        });
    progress.Clear();
    (options.Json ? err : out) << Summary(summary, options.DryRun);
    // The exit code is a failure when any file failed or was never started.
    return summary.Failed == 0 && summary.NotStarted == 0 ? ExitSuccess : ExitFailure;
}

} // namespace Pictavo::Cli
