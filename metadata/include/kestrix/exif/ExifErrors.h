// The EXIF layer's exceptions: the EXIF model's and the maker notes'.
#pragma once

#include "kestrix/tiff/TiffErrors.h"

namespace Kestrix::Exif {

KESTRIX_EXCEPTION(ENotOnlyASCIIError, EInvalidTiffData, Consts::SNotOnlyASCIIError);
KESTRIX_EXCEPTION(EInvalidMakerNoteFormat, EInvalidTiffData, Consts::SInvalidMakerNoteFormat);

class EExifDataPatcherError : public EKestrixExifException {
public:
    using EKestrixExifException::EKestrixExifException;
};
KESTRIX_EXCEPTION(EIllegalEditOfExifData, EExifDataPatcherError, Consts::SIllegalEditOfExifData);
// A directory with more tags, or a block with offsets, than TIFF can record.
KESTRIX_EXCEPTION(EExifBlockTooLarge, EKestrixExifException, Consts::SExifBlockTooLarge);

} // namespace Kestrix::Exif
