// A record owner whose text encoding a test or fuzz target sets.
#pragma once

#include "kestrix/iptc/IPTCTag.h"

namespace Kestrix::Exif::Testing {

class TTestIPTCOwner : public TIPTCSectionOwner {
public:
    bool UTF8 = true;
    bool GetUTF8Encoded() override { return UTF8; }
};

} // namespace Kestrix::Exif::Testing
