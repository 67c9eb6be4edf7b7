// The EXIF container on large JPEGs: loading (sections, maker note and
// thumbnail header included) must cost the metadata only, flat in the file size;
// a set (load, change a tag, save) about one pass over the file, as a copy does.
#include "BenchJPEG.h"
#include "kestrix/exif/ExifData.h"
#include "support/ExifBlock.h"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <string>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Bench;
using namespace Kestrix::Exif::Testing;

namespace {

std::filesystem::path BenchFolder() {
    const auto folder = std::filesystem::temp_directory_path() / "pictavo-bench";
    std::filesystem::create_directories(folder);
    return folder;
}

// A camera-like EXIF block: 12 IFD0 tags, 30 Exif tags with a 3 KB maker note
// of 40 entries, GPS, Interoperability, and a 6 KB thumbnail.
Bytes CameraBlock() {
    TExifBlock block(TEndianness::BigEndian);
    block.Add(TExifBlock::Ifd0, Ascii(0x010F, "NIKON CORPORATION"))
        .Add(TExifBlock::Ifd0, Ascii(0x0110, "NIKON D300"))
        .Add(TExifBlock::Ifd0, Short(0x0112, {1}))
        .Add(TExifBlock::Ifd0, Rational(0x011A, {{300, 1}}))
        .Add(TExifBlock::Ifd0, Rational(0x011B, {{300, 1}}))
        .Add(TExifBlock::Ifd0, Short(0x0128, {2}))
        .Add(TExifBlock::Ifd0, Ascii(0x0131, "Ver.1.00"))
        .Add(TExifBlock::Ifd0, Ascii(0x0132, "2020:01:02 03:04:05"))
        .Add(TExifBlock::Ifd0, Ascii(0x013B, "A photographer"))
        .Add(TExifBlock::Ifd0, Ascii(0x8298, "(c) A photographer"));
    for (std::uint16_t id = 0x9000; id < 0x9000 + 28; ++id) {
        block.Add(TExifBlock::Exif, Rational(id, {{id, 7}}));
    }
    std::vector<TBlockEntry> makerNoteEntries;
    for (std::uint16_t id = 1; id <= 40; ++id) {
        makerNoteEntries.push_back(ByteEntry(id, 7, Bytes(64, static_cast<std::uint8_t>(id))));
    }
    Bytes header = {'N', 'i', 'k', 'o', 'n', 0, 2, 0x10, 0, 0, 'M', 'M', 0, 0x2A, 0, 0, 0, 8};
    block.Add(TExifBlock::Exif,
              ByteEntry(0x927C, 7,
                        MakerNoteDirectory(header, makerNoteEntries, TEndianness::BigEndian, -10)));
    block.Add(TExifBlock::Gps, ByteEntry(0x0000, 1, {2, 3, 0, 0}))
        .Add(TExifBlock::Gps, Rational(0x0002, {{43, 1}, {30, 1}, {0, 1}}))
        .Add(TExifBlock::Interop, Ascii(0x0001, "R98"));
    TRGBImage thumbnail{160, 120, Bytes(160 * 120 * 3)};
    for (std::size_t i = 0; i < thumbnail.Pixels.size(); ++i) {
        thumbnail.Pixels[i] = static_cast<std::uint8_t>(i * 7);
    }
    block.Thumbnail(EncodeJPEG(thumbnail, 75));
    return block.Build();
}

// A JPEG of `megaBytes` MB of scan data whose Exif APP1 holds the camera block.
std::string MakeCameraJPEGFile(std::size_t megaBytes) {
    const auto path = (BenchFolder() / ("exif-" + std::to_string(megaBytes) + ".jpg")).string();
    const Bytes plain = MakeJPEG(megaBytes << 20);
    const Bytes exif = JPEGWithExif(CameraBlock());
    // The Exif JPEG's segments up to its scan, then the large file's segments
    // after SOI (its own, empty Exif APP1 is ignored: only the first counts).
    Bytes jpeg(exif.begin(), exif.begin() + 2 + 4 + ((exif[4] << 8) | exif[5]));
    jpeg.insert(jpeg.end(), plain.begin() + 2, plain.end());
    TMemoryStream(std::move(jpeg)).SaveToFile(path);
    return path;
}

void BM_LoadExifFromJPEGFile(benchmark::State& state) {
    const std::string path = MakeCameraJPEGFile(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        TExifData exif;
        exif.LoadFromGraphic(path);
        int tags = 0;
        for (const TExifSection& section : exif) {
            tags += section.GetCount();
        }
        benchmark::DoNotOptimize(tags);
        benchmark::DoNotOptimize(exif.GetThumbnailOrNull()->GetWidth());
    }
    state.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
}
BENCHMARK(BM_LoadExifFromJPEGFile)->Arg(1)->Arg(20)->Unit(benchmark::kMicrosecond);

void BM_SetExifInJPEGFile(benchmark::State& state) {
    const std::string path = MakeCameraJPEGFile(static_cast<std::size_t>(state.range(0)));
    int round = 0;
    for (auto _ : state) {
        TExifData exif;
        exif.LoadFromGraphic(path);
        exif.GetSection(TExifSectionKind::esGeneral)
            .SetStringValue(0x0131, "Software " + std::to_string(++round));
        exif.SaveToGraphic(path);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_SetExifInJPEGFile)->Arg(1)->Arg(20)->Unit(benchmark::kMillisecond);

// The yardstick for a set: read the whole file and write it to a new one.
void BM_CopyCameraFile(benchmark::State& state) {
    const std::string path = MakeCameraJPEGFile(static_cast<std::size_t>(state.range(0)));
    const std::string copy = path + ".copy";
    for (auto _ : state) {
        TMemoryStream bytes;
        bytes.LoadFromFile(path);
        bytes.SaveToFile(copy);
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_CopyCameraFile)->Arg(20)->Unit(benchmark::kMillisecond);

} // namespace
