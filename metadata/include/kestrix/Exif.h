// The EXIF model: the container with its sections, maker notes and thumbnail.
// For users of the library; nothing inside it includes this header.
#pragma once

#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifErrors.h"
#include "kestrix/exif/ExifSection.h"
#include "kestrix/exif/ExifSectionKind.h"
#include "kestrix/exif/ExifTag.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/exif/MakerNote.h"
