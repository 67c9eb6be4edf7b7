// The library's messages.
// For users of the library; nothing inside it includes this header.
#pragma once

#include "kestrix/platform/Messages.h"
