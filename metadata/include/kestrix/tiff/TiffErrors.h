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

} // namespace Kestrix::Exif
