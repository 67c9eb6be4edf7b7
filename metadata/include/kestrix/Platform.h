// The platform layer: streams, exceptions, text, dates and files. Nothing
// outside it touches the operating system.
// For users of the library; nothing inside it includes this header.
#pragma once

#include "kestrix/platform/DateTime.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/FileSystem.h"
#include "kestrix/platform/Messages.h"
#include "kestrix/platform/Streams.h"
#include "kestrix/platform/Text.h"
