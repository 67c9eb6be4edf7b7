// XMP packets.
// For users of the library; nothing inside it includes this header.
#pragma once

#include "kestrix/xmp/XMPErrors.h"
