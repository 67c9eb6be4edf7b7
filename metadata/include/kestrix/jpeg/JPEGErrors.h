// The JPEG layer's exceptions.
#pragma once

#include "kestrix/base/LibraryErrors.h"

namespace Kestrix::Exif {

KESTRIX_EXCEPTION(EInvalidJPEGHeader, EKestrixExifException, Consts::SInvalidJPEGHeader);
KESTRIX_EXCEPTION(EJPEGSegmentTooLarge, EKestrixExifException, Consts::SJPEGSegmentTooLarge);

} // namespace Kestrix::Exif
