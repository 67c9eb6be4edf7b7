// Several containers' writers chained into one rewrite of an image: each
// writer reads what the one before wrote, and only the last writes the new
// file, so the file is replaced once for all of them.
#pragma once

#include "kestrix/base/RewriteInPlace.h"

#include <cstdint>
#include <vector>

namespace Pictavo::Core {

// Images below this size pass between two writers in memory, larger ones
// through a file in the system's temporary folder.
inline constexpr std::int64_t InMemoryStageLimit = std::int64_t{256} << 20;

// The writers in order; an empty list is not allowed.
Kestrix::Exif::TGraphicWriter
ChainGraphicWriters(std::vector<Kestrix::Exif::TGraphicWriter> writers,
                    std::int64_t inMemoryLimit = InMemoryStageLimit);

} // namespace Pictavo::Core
