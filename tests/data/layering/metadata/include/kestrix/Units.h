#pragma once

#include "kestrix/jpeg/Segment.h"
#include "kestrix/Umbrella.h"
