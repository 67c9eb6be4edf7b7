#pragma once

#include "kestrix/Umbrella.h"
#include "kestrix/adobe/Resource.h"
#include "Commands.h"
