// The XMP layer's exceptions.
#pragma once

#include "kestrix/base/LibraryErrors.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Messages.h"

namespace Kestrix::Exif {

// The two XMP errors stand outside the library tree.
KESTRIX_EXCEPTION(EInvalidXMPPacket, Exception, Consts::SInvalidXMPPacket);
class EInvalidXMPOperation : public EInvalidOperation {
public:
    using EInvalidOperation::EInvalidOperation;
};

} // namespace Kestrix::Exif
