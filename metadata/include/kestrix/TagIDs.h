// Tag IDs the library refers to by name.
// For users of the library; nothing inside it includes this header.
#pragma once

#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/tiff/TiffTagIDs.h"
