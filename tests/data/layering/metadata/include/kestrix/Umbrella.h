#pragma once

#include "kestrix/jpeg/Segment.h"
