// XMP packets: namespaces, properties, schemas, the packet and XMP dates. For users of the
// library; nothing inside it includes this header.
#pragma once

#include "kestrix/xmp/XMPDateTime.h"
#include "kestrix/xmp/XMPErrors.h"
#include "kestrix/xmp/XMPNamespaces.h"
#include "kestrix/xmp/XMPPacket.h"
#include "kestrix/xmp/XMPProperty.h"
#include "kestrix/xmp/XMPSchema.h"
