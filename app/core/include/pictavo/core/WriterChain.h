// Several containers' writers chained into one rewrite of an image: each
// writer reads what the one before wrote, and only the last writes the new
// file, so the file is replaced once for all of them.
#pragma once

#include "kestrix/base/RewriteInPlace.h"

#include <vector>

namespace Pictavo::Core {

// The writers in order; an empty list is not allowed. Between two writers the
// image is a stage (StageStream.h): what a writer copied unchanged from the
// image stays in the image until the last writer copies it to the new file.
Kestrix::Exif::TGraphicWriter
ChainGraphicWriters(std::vector<Kestrix::Exif::TGraphicWriter> writers);

} // namespace Pictavo::Core
