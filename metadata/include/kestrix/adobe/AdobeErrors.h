// The Adobe layer's exceptions.
#pragma once

#include "kestrix/base/LibraryErrors.h"

namespace Kestrix::Exif {

KESTRIX_EXCEPTION(EInvalidPSDHeader, EKestrixExifException, Consts::SInvalidPSDHeader);
// A resource block that ends before its data does: rewriting the part that
// loaded would lose the rest, so saves refuse it.
KESTRIX_EXCEPTION(EAdobeResBlockCutShort, EKestrixExifException, Consts::SAdobeResBlockCutShort);

} // namespace Kestrix::Exif
