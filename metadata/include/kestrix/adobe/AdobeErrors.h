// The Adobe layer's exceptions.
#pragma once

#include "kestrix/base/LibraryErrors.h"

namespace Kestrix::Exif {

KESTRIX_EXCEPTION(EInvalidPSDHeader, EKestrixExifException, Consts::SInvalidPSDHeader);

} // namespace Kestrix::Exif
