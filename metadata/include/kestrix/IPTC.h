// IPTC: the IIM datasets, records and the container.
// For users of the library; nothing inside it includes this header.
#pragma once

#include "kestrix/iim/IIMDatasetIDs.h"
#include "kestrix/iim/IIMDatasets.h"
#include "kestrix/iptc/IPTCData.h"
#include "kestrix/iptc/IPTCSection.h"
#include "kestrix/iptc/IPTCTag.h"
