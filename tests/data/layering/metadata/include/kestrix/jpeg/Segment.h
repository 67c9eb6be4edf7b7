#pragma once

#include "kestrix/base/Block.h"
