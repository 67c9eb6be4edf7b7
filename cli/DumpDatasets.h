// A run of IIM datasets as the dump command lists it.
#pragma once

#include "kestrix/base/IIMHeader.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Pictavo::Cli {

struct TIIMDataset {
    Kestrix::Exif::TIPTCTagInfo Info;
    std::span<const std::uint8_t> Data;
};

struct TIIMDatasetRun {
    std::vector<TIIMDataset> Datasets;
    // Where the datasets end: bytes from here on are no dataset.
    std::size_t End = 0;
    // Dataset 1:90 says the text of the whole run is UTF-8.
    bool UTF8 = false;
};

// The datasets from the start of the bytes up to the first that is not one.
TIIMDatasetRun ReadIIMDatasets(std::span<const std::uint8_t> bytes);
// Dataset 1:90 holding ESC % G.
bool IsUTF8Marker(const TIIMDataset& dataset);
// The number of a numeric dataset of 1, 2 or 4 bytes (big-endian: unsigned
// byte and word, signed long); nothing for other datasets and sizes.
std::optional<std::int64_t> IIMNumber(const TIIMDataset& dataset);
// A text dataset as UTF-8 (Windows-1252 unless the run is UTF-8).
std::string IIMText(const TIIMDataset& dataset, bool utf8);

} // namespace Pictavo::Cli
