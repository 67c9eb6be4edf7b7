/*
 * Constructs the stream, file, range, list, assertion and cast exceptions, each with a message
 * constant, formatted with the path, reason or index where one is given.
 */
#include "kestrix/platform/Exceptions.h"

#include "kestrix/platform/Messages.h"
#include "kestrix/platform/Text.h"

namespace Kestrix::Exif {

EReadError::EReadError() : EStreamError(Consts::SReadError) {}
EWriteError::EWriteError() : EStreamError(Consts::SWriteError) {}
// Only EFOpenError also keeps the bare reason in FReason.
EFOpenError::EFOpenError(const std::string& path, const std::string& reason)
    : EFileStreamError(Format(Consts::SFOpenErrorEx, path, reason)), FReason(reason) {}
EFCreateError::EFCreateError(const std::string& path, const std::string& reason)
    : EFileStreamError(Format(Consts::SFCreateErrorEx, path, reason)) {}
ERangeError::ERangeError() : EIntError(Consts::SRangeError) {}
EListError::EListError(long long index) : Exception(Format(Consts::SListIndexError, index)) {}
EAssertionFailed::EAssertionFailed() : Exception(Consts::SAssertionFailed) {}
EIntfCastError::EIntfCastError() : Exception(Consts::SIntfCastError) {}

} // namespace Kestrix::Exif
