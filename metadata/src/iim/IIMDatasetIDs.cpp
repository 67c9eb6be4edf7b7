#include "kestrix/iim/IIMDatasetIDs.h"

namespace Kestrix::Exif {

bool IsNumericIPTCTag(TIPTCSectionID sectionID, TIPTCTagID tagID) {
    switch (sectionID) {
    case 1:
        return tagID == 0 || tagID == 20 || tagID == 22 || tagID == 120 || tagID == 122;
    case 2:
        return tagID == 0;
    default:
        return false;
    }
}

TIPTCTagIDs::TIPTCTagIDs(std::initializer_list<TIPTCTagID> ids) {
    for (const TIPTCTagID id : ids) {
        Include(id);
    }
}

} // namespace Kestrix::Exif
