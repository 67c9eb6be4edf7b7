// Where the EXIF block writer puts a camera's maker note.
#pragma once

#include "kestrix/exif/ExifData.h"

#include <cstdint>
#include <optional>

namespace Kestrix::Exif {

// The single SLONG value of the offset schema tag 0xEA1D: how far an earlier
// writer moved the maker note (new offset minus old).
std::optional<std::int32_t> OffsetSchemaOf(const TExifSection& details);

struct TMakerNoteHome {
    // From the TIFF header of the block.
    std::int64_t Offset = 0;
    // The offset schema was applied to get there.
    bool Corrected = false;
};

// Where a loaded maker note belongs: where it was loaded from, less the move
// the offset schema records when that lands inside the block as loaded. None
// for a maker note made in memory or one that cannot be put back safely.
std::optional<TMakerNoteHome> FindMakerNoteHome(const TCustomExifData& data,
                                                const TExifSection& details);

} // namespace Kestrix::Exif
