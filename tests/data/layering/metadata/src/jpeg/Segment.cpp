#include "kestrix/jpeg/Segment.h"
#include "Scanner.h"
#include "kestrix/adobe/Resource.h"
#include "kestrix/iim/Dataset.h"
#include "kestrix/Umbrella.h"
#include "../tiff/Support.h"
#include <kestrix/video/Frame.h>
#include <vector>
