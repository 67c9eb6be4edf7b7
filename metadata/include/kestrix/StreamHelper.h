// Numbers and text on a byte stream in either byte order.
// For users of the library; nothing inside it includes this header.
#pragma once

#include "kestrix/base/ByteOrder.h"
#include "kestrix/base/StreamHelpers.h"
