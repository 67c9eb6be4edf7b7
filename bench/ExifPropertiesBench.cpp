// The EXIF container's properties: reading every published property of a
// loaded container (by name as text where it has a text form, through its
// typed getter otherwise), as the field table and `get` do.
#include "kestrix/exif/ExifData.h"
#include "support/ExifBlock.h"

#include <benchmark/benchmark.h>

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

} // namespace
