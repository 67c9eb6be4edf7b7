// The blocks a camera's maker note points at.
#pragma once

#include "kestrix/tiff/TiffParser.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Kestrix::Exif {

// The input ranges [start, end) a maker note's directories point at
// (out-of-line tag data, sub-directories and image blocks), from the parser's
// base position, found by reading the maker note as the common layouts store
// it. Writers that keep the maker note in place keep these too: its offsets
// lead there. Empty when it cannot be read as a directory.
std::vector<std::pair<std::uint64_t, std::uint64_t>>
FindMakerNoteBlocks(ITiffParser& parser, const TTiffTagInfo& makerNote);

} // namespace Kestrix::Exif
