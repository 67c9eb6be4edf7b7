/*
 * Builds the messages for two invalid-TIFF-data errors by formatting the tag ID into a message
 * constant and passing the result to EInvalidTiffData.
 */
#include "kestrix/tiff/TiffErrors.h"

#include "kestrix/platform/Text.h"

namespace Kestrix::Exif {

ETagAlreadyExists::ETagAlreadyExists(int tagID)
    : EInvalidTiffData(Format(Consts::STagAlreadyExists, tagID)) {}

ETiffImageDataNotMovable::ETiffImageDataNotMovable(int tagID)
    : EInvalidTiffData(Format(Consts::STiffImageDataNotMovable, tagID)) {}

} // namespace Kestrix::Exif
