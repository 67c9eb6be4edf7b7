// The TIFF layer's exceptions.
#pragma once

#include "kestrix/base/LibraryErrors.h"

namespace Kestrix::Exif {

KESTRIX_EXCEPTION(EInvalidTiffData, EKestrixExifException, Consts::SInvalidTiffData);

class ETagAlreadyExists : public EInvalidTiffData {
public:
    // "Tag with ID of "%d" already exists in section"
    explicit ETagAlreadyExists(int tagID);
};

// A rewrite refused because the image data an offsets tag lists could not be
// carried over intact: its sizes are missing or do not fit it, or some of its
// blocks lie in the file and others outside.
class ETiffImageDataNotMovable : public EInvalidTiffData {
public:
    // "The image data of TIFF tag %d cannot be moved intact; nothing was written"
    explicit ETiffImageDataNotMovable(int tagID);
};

} // namespace Kestrix::Exif
