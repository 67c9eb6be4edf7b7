// Stamping one file through the field table (load, copy the checked
// defaults, save) beside copying the same file: a 100 KB camera-style JPEG,
// the size of a batch's typical file, and a 20 MB one, where the stamp must
// cost little more than one copy.
#include "BenchJPEG.h"
#include "kestrix/platform/Streams.h"
#include "pictavo/core/Batch.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Bench;
using namespace Pictavo::Core;

namespace {

std::filesystem::path BenchFolder() {
    const auto folder = std::filesystem::temp_directory_path() / "pictavo-bench";
    std::filesystem::create_directories(folder);
    return folder;
}

std::string MakeJPEGFile(std::size_t kiloBytes) {
    const auto path = (BenchFolder() / ("stamp-" + std::to_string(kiloBytes) + "k.jpg")).string();
    TMemoryStream(MakeJPEG(kiloBytes << 10)).SaveToFile(path);
    return path;
}

// Four IPTC text fields, three keywords and two EXIF text fields, checked;
// `round` makes every stamp change the file.
TFieldTable StampTable(const std::string& file, int round) {
    TFieldTable table;
    LoadFile(table, file);
    const std::string suffix = " " + std::to_string(round);
    for (const char* name :
         {"IPTCCity", "IPTCHeadline", "IPTCCredit", "IPTCObjectName", "Copyright", "Author"}) {
        TFieldRow* row = table.FindRow(name);
        row->DefaultValue = std::string(name) + suffix;
        row->Checked = true;
    }
    TFieldRow* keywords = table.FindRow("SDAKeywords");
    keywords->DefaultValue = "lake\r\nsunset\r\nround" + suffix + "\r\n";
    keywords->Checked = true;
    return table;
}

void BM_StampJPEGFile(benchmark::State& state) {
    const std::string path = MakeJPEGFile(static_cast<std::size_t>(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TFieldTable table = StampTable(path, ++round);
        state.ResumeTiming();
        RunBatch(table, {path}, {});
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_StampJPEGFile)->Arg(100)->Arg(20 << 10)->Unit(benchmark::kMillisecond);

// The batch of the side-by-side comparison: 200 files of 100 KB, on one or
// two threads.
void BM_StampBatchOf200JPEGFiles(benchmark::State& state) {
    const std::string original = MakeJPEGFile(100);
    std::vector<std::string> files;
    for (int i = 0; i < 200; ++i) {
        files.push_back((BenchFolder() / ("batch-" + std::to_string(i) + ".jpg")).string());
        std::filesystem::copy_file(original, files.back(),
                                   std::filesystem::copy_options::overwrite_existing);
    }
    TBatchOptions options;
    options.Jobs = static_cast<unsigned>(state.range(0));
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TFieldTable table = StampTable(files.front(), ++round);
        state.ResumeTiming();
        RunBatch(table, files, options);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(files.size()));
}
BENCHMARK(BM_StampBatchOf200JPEGFiles)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_LoadJPEGFileIntoTheTable(benchmark::State& state) {
    const std::string path = MakeJPEGFile(static_cast<std::size_t>(state.range(0)));
    TFieldTable table;
    for (auto _ : state) {
        LoadFile(table, path);
    }
}
BENCHMARK(BM_LoadJPEGFileIntoTheTable)->Arg(100)->Arg(20 << 10)->Unit(benchmark::kMicrosecond);

// The yardstick: the same file read and written whole, as a copy does.
void BM_CopyJPEGFile(benchmark::State& state) {
    const std::string path = MakeJPEGFile(static_cast<std::size_t>(state.range(0)));
    const std::string copy = path + ".copy";
    for (auto _ : state) {
        std::filesystem::copy_file(path, copy, std::filesystem::copy_options::overwrite_existing);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_CopyJPEGFile)->Arg(100)->Arg(20 << 10)->Unit(benchmark::kMillisecond);

} // namespace
