// TIFF structures: reading them and rewriting them.
// For users of the library; nothing inside it includes this header.
#pragma once

#include "kestrix/tiff/FoundTiffTag.h"
#include "kestrix/tiff/SimpleTiffRewriteCallback.h"
#include "kestrix/tiff/TiffDirectory.h"
#include "kestrix/tiff/TiffErrors.h"
#include "kestrix/tiff/TiffFraction.h"
#include "kestrix/tiff/TiffParser.h"
#include "kestrix/tiff/TiffRewriter.h"
#include "kestrix/tiff/TiffTagIDs.h"
#include "kestrix/tiff/TiffTypes.h"
