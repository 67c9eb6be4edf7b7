// Rewriting an image through a temporary copy, so that a failure leaves it unchanged.
#pragma once

#include "kestrix/platform/Streams.h"

#include <cstdint>
#include <functional>
#include <string>

namespace Kestrix::Exif {

// Images from this size up are rewritten through a temporary file, not memory.
inline constexpr std::int64_t InMemoryRewriteLimit = 0xFFFFFF;

// Reads the current image from `input` and writes the updated image to `output`.
using TGraphicWriter = std::function<void(TStream& input, TStream& output)>;
// Picks the writer for the image in `stream` (at position 0); an empty writer
// means the format is not supported.
using TGraphicWriterSelector = std::function<TGraphicWriter(TStream& stream)>;

// Runs the writer into a temporary copy, then copies it over the stream; a
// failure before that leaves the stream unchanged. No writer raises
// EUnsupportedGraphicFormat.
void RewriteStreamInPlace(TStream& stream, const TGraphicWriterSelector& selectWriter);
// Writes the new image to a temporary file beside the original and renames it
// over the original; falls back to copying over the file when the folder takes
// no new file or the file has further hard links.
void RewriteFileInPlace(const std::string& fileName, const TGraphicWriterSelector& selectWriter);
void RewritePersistInPlace(IStreamPersist& object, const TGraphicWriterSelector& selectWriter);

} // namespace Kestrix::Exif
