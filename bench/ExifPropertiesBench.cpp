// The EXIF container's properties: reading every published property of a
// loaded container (by name as text where it has a text form, through its
// typed getter otherwise), as the field table and `get` do; and a `set` of
// eight EXIF and IPTC fields into a 100 KB and a 20 MB JPEG (one rewrite).
#include "BenchJPEG.h"
#include "kestrix/exif/ExifData.h"
#include "kestrix/platform/Streams.h"
#include "pictavo/core/ImageMetadata.h"
#include "support/ExifBlock.h"

#include <benchmark/benchmark.h>
#include <filesystem>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

using Bytes = std::vector<std::uint8_t>;

// A camera-like block holding most properties' tags.
Bytes PropertiesBlock() {
    TExifBlock block(TEndianness::BigEndian);
    block.Add(TExifBlock::Ifd0, Ascii(0x010F, "NIKON CORPORATION"))
        .Add(TExifBlock::Ifd0, Ascii(0x0110, "NIKON D300"))
        .Add(TExifBlock::Ifd0, Ascii(0x010E, "Pier at dusk"))
        .Add(TExifBlock::Ifd0, Short(0x0112, {1}))
        .Add(TExifBlock::Ifd0, Ascii(0x0131, "Ver.1.00"))
        .Add(TExifBlock::Ifd0, Ascii(0x0132, "2020:01:02 03:04:05"))
        .Add(TExifBlock::Ifd0, Ascii(0x013B, "A photographer"))
        .Add(TExifBlock::Ifd0, Ascii(0x8298, "(c) A photographer"))
        .Add(TExifBlock::Ifd0, ByteEntry(0x9C9E, 1, {'a', 0, ';', 0, 'b', 0, 0, 0}))
        .Add(TExifBlock::Exif, Rational(0x829A, {{1, 250}}))
        .Add(TExifBlock::Exif, Rational(0x829D, {{28, 10}}))
        .Add(TExifBlock::Exif, Ascii(0x9003, "2020:01:02 03:04:05"))
        .Add(TExifBlock::Exif, Ascii(0x9291, "12"))
        .Add(TExifBlock::Exif, Rational(0x9204, {{0, 1}}, 10))
        .Add(TExifBlock::Exif, Short(0x9207, {5}))
        .Add(TExifBlock::Exif, Rational(0x920A, {{50, 1}}))
        .Add(TExifBlock::Exif, Short(0xA002, {4288}))
        .Add(TExifBlock::Exif, Short(0xA003, {2848}))
        .Add(TExifBlock::Exif, Ascii(0xA431, "1234567"))
        .Add(TExifBlock::Exif, Ascii(0xA434, "50mm f/1.8"))
        .Add(TExifBlock::Gps, Ascii(0x0001, "N"))
        .Add(TExifBlock::Gps, Rational(0x0007, {{10, 1}, {30, 1}, {15, 1}}))
        .Add(TExifBlock::Gps, Ascii(0x0012, "WGS-84"))
        .Add(TExifBlock::Gps, Ascii(0x001D, "2020:01:02"))
        .Add(TExifBlock::Interop, Ascii(0x0001, "R98"));
    return block.Build();
}

void BM_ReadEveryPublishedProperty(benchmark::State& state) {
    const Bytes block = PropertiesBlock();
    TExifData data;
    TUserMemoryStream stream(block.data(), block.size());
    data.LoadFromStream(stream);
    const std::vector<std::string> names = data.GetPropertyNames();
    for (auto _ : state) {
        std::size_t length = 0;
        for (const std::string& name : names) {
            if (data.GetPropertyKind(name) == TPropertyKind::pkText) {
                length += data.GetPropertyText(name).size();
            }
        }
        benchmark::DoNotOptimize(data.GetDateTime());
        benchmark::DoNotOptimize(data.GetDateTimeOriginal());
        benchmark::DoNotOptimize(data.GetDateTimeDigitized());
        benchmark::DoNotOptimize(data.GetGPSDateTimeUTC());
        benchmark::DoNotOptimize(data.GetExposureTime());
        benchmark::DoNotOptimize(data.GetFNumber());
        benchmark::DoNotOptimize(data.GetExposureBiasValue());
        benchmark::DoNotOptimize(data.GetFocalLength());
        benchmark::DoNotOptimize(data.GetFocalLengthIn35mmFilm());
        benchmark::DoNotOptimize(data.GetExifImageWidth());
        benchmark::DoNotOptimize(data.GetExifImageHeight());
        benchmark::DoNotOptimize(data.GetSubjectLocation());
        benchmark::DoNotOptimize(data.GetMeteringMode());
        benchmark::DoNotOptimize(length);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(names.size() + 13));
}
BENCHMARK(BM_ReadEveryPublishedProperty);

void BM_SetEightExifAndIPTCFields(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "pictavo-bench";
    std::filesystem::create_directories(folder);
    const std::size_t kiloBytes = static_cast<std::size_t>(state.range(0));
    const std::string path = (folder / ("set-" + std::to_string(kiloBytes) + "k.jpg")).string();
    TMemoryStream(Kestrix::Exif::Bench::MakeJPEG(kiloBytes << 10)).SaveToFile(path);
    int round = 0;
    for (auto _ : state) {
        const std::string suffix = " " + std::to_string(++round);
        Pictavo::Core::TImageMetadata metadata;
        metadata.Update(path, [&](Pictavo::Core::TImageMetadata& image) {
            for (const char* name : {"CameraMake", "Copyright", "Author", "Keywords", "IPTCCity",
                                     "IPTCHeadline", "IPTCCredit"}) {
                image.SetText(image.Resolve(name), std::string(name) + suffix);
            }
            image.SetStrings(image.Resolve("SDAKeywords"), {"lake", "sunset" + suffix});
        });
    }
    state.SetBytesProcessed(state.iterations() *
                            static_cast<std::int64_t>(std::filesystem::file_size(path)));
}
BENCHMARK(BM_SetEightExifAndIPTCFields)->Arg(100)->Arg(20 << 10)->Unit(benchmark::kMillisecond);

} // namespace
