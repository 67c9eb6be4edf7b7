#include "kestrix/adobe/AdobeApp13Segment.h"
#include "kestrix/adobe/AdobeResBlockEnumerator.h"

namespace Kestrix::Exif {

namespace {

bool DataStartsWith(const TMetadataDataStream& data, std::string_view prefix) {
    const auto bytes = data.GetBytes();
    return bytes.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

} // namespace

bool TUserJPEGSegment::IsAdobeApp13() {
    FAdobeHeaderSize = 0;
    // The prefix alone counts: it is what a segment whose blocks were all
    // removed holds, and a save must recognise it to take it out.
    if (FMarkerNum != jmApp13) {
        return false;
    }
    if (DataStartsWith(GetData(), AdobeApp13Header)) {
        FAdobeHeaderSize = static_cast<std::int32_t>(AdobeApp13Header.size());
    } else if (DataStartsWith(GetData(), AdobeApp13LegacyHeader)) {
        FAdobeHeaderSize = static_cast<std::int32_t>(AdobeApp13LegacyHeader.size());
    }
    return FAdobeHeaderSize != 0;
}

// The enumerator reads the segment's own data in place and keeps the segment
// alive while it does, when the segment is shared.
std::shared_ptr<IAdobeResBlockEnumerator> TUserJPEGSegment::GetEnumerator() {
    if (!IsAdobeApp13()) {
        return CreateEmptyAdobeResBlockEnumerator();
    }
    GetData().SetPosition(GetAdobeHeaderSize());
    return std::make_shared<TAdobeResBlockEnumerator>(GetData(), weak_from_this().lock());
}

bool TUserJPEGSegment::IsIPTCBlock(bool checkID) {
    for (const auto& block : GetEnumerator()) {
        if (block->IsIPTCBlock(checkID)) {
            return true;
        }
    }
    return false;
}

} // namespace Kestrix::Exif
