/*
 * Splits a byte span into IIM datasets and decodes their values for the text and JSON listings.
 * ReadIIMDatasets walks the bytes with a memory stream and records each header with a span of its
 * data, until TryReadIIMDatasetHeader reads no more. IsUTF8Marker then decides the text encoding
 * of the whole run, and IIMText applies it to every text dataset.
 */
#include "DumpDatasets.h"

#include "kestrix/iim/IIMDatasetIDs.h"
#include "kestrix/iim/IIMDatasets.h"
#include "kestrix/platform/Streams.h"
#include "kestrix/platform/Text.h"

#include <algorithm>
#include <string_view>

namespace Pictavo::Cli {

using namespace Kestrix::Exif;

namespace {

// The length is given explicitly, so the view holds exactly the three bytes ESC, '%' and 'G'.
constexpr std::string_view UTF8MarkerBytes{"\x1B%G", 3};

std::string_view AsChars(std::span<const std::uint8_t> bytes) {
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace

TIIMDatasetRun ReadIIMDatasets(std::span<const std::uint8_t> bytes) {
    TIIMDatasetRun run;
    TUserMemoryStream stream(bytes);
    TIPTCTagInfo info;
    while (TryReadIIMDatasetHeader(stream, info)) {
        // After the header has been read, the stream stands at this dataset's first data byte.
        const auto start = static_cast<std::size_t>(stream.GetPosition());
        const auto size = static_cast<std::size_t>(info.DataSize);
        // The span points into `bytes`, so a run is usable only while the caller's buffer lives.
        run.Datasets.push_back({info, bytes.subspan(start, size)});
        // Skipping the data places the stream at the next header.
        stream.Seek(info.DataSize, TSeekOrigin::soCurrent);
    }
    // Listings treat every byte from this position on as trailing bytes that are no dataset.
    run.End = static_cast<std::size_t>(stream.GetPosition());
    // One marker anywhere in the run switches every text dataset to UTF-8, including those before
    // it.
    run.UTF8 = std::ranges::any_of(run.Datasets, IsUTF8Marker);
    return run;
}

bool IsUTF8Marker(const TIIMDataset& dataset) {
    return dataset.Info.SectionID == 1 && dataset.Info.TagID == 90 &&
           AsChars(dataset.Data) == UTF8MarkerBytes;
}

std::optional<std::int64_t> IIMNumber(const TIIMDataset& dataset) {
    if (!IsNumericIPTCTag(dataset.Info.SectionID, dataset.Info.TagID)) {
        return std::nullopt;
    }
    // Bytes are accumulated big-endian: the data 01 02 gives 0x0102 = 258.
    std::uint32_t value = 0;
    for (const std::uint8_t byte : dataset.Data) {
        value = value << 8 | byte;
    }
    // Only sizes 1, 2 and 4 give a number; an empty dataset or a 3-byte dataset gives nothing.
    switch (dataset.Data.size()) {
    case 1:
    case 2:
        return value;
    case 4:
        // Four bytes are read as signed, so FF FF FF FE gives -2 and not 4294967294.
        return static_cast<std::int32_t>(value);
    default:
        return std::nullopt;
    }
}

std::string IIMText(const TIIMDataset& dataset, bool utf8) {
    const std::string_view bytes = AsChars(dataset.Data);
    // In a UTF-8 run the bytes are copied unchanged; otherwise they go through AnsiToUTF8.
    return utf8 ? std::string(bytes) : AnsiToUTF8(bytes);
}

} // namespace Pictavo::Cli
