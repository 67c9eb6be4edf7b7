// The library's exception base, the helper every layer declares its own
// exceptions with, and the one failure shared by every image format. The
// messages live in kestrix/platform/Messages.h.
#pragma once

#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Messages.h"

namespace Kestrix::Exif {

class EKestrixExifException : public Exception {
public:
    using Exception::Exception;
};

// Declares a library exception whose default message is a fixed constant.
#define KESTRIX_EXCEPTION(Name, Parent, DefaultMessage)                                            \
    class Name : public Parent {                                                                   \
    public:                                                                                        \
        Name() : Parent(DefaultMessage) {}                                                         \
        using Parent::Parent;                                                                      \
    }

KESTRIX_EXCEPTION(EUnsupportedGraphicFormat, EKestrixExifException,
                  Consts::SUnsupportedGraphicFormat);

} // namespace Kestrix::Exif
