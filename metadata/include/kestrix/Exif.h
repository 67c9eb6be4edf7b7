// The EXIF model: the container with its sections, maker notes, thumbnail and
// value objects (flash, versions, resolutions, ISO speed ratings, GPS
// coordinates).
// For users of the library; nothing inside it includes this header.
#pragma once

#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifErrors.h"
#include "kestrix/exif/ExifFlash.h"
#include "kestrix/exif/ExifResolutions.h"
#include "kestrix/exif/ExifSection.h"
#include "kestrix/exif/ExifSectionKind.h"
#include "kestrix/exif/ExifTag.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/exif/ExifVersions.h"
#include "kestrix/exif/GPSCoordinates.h"
#include "kestrix/exif/ISOSpeedRatings.h"
#include "kestrix/exif/MakerNote.h"
