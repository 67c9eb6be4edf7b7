// Reading and writing single IIM datasets (the header layout is in
// kestrix/base/IIMHeader.h).
#pragma once

#include "kestrix/base/IIMHeader.h"
#include "kestrix/iim/IIMDatasetIDs.h"

#include <cstdint>
#include <span>

namespace Kestrix::Exif {

// TryReadIIMHeader (stream left at the data) that also refuses a length that is
// negative or larger than the bytes left. Loaders stop at the first refused
// header, so a truncated last dataset is dropped rather than padded or shortened.
bool TryReadIIMDatasetHeader(TStream& stream, TIPTCTagInfo& info);

// Lengths up to 0x7FFF take the 2-byte form, longer ones the extended form
// 80 04 and a 4-byte length, which every IIM reader knows.
void WriteIIMDataset(TStream& stream, TIPTCSectionID sectionID, TIPTCTagID tagID,
                     std::span<const std::uint8_t> data);

} // namespace Kestrix::Exif
