// What the EXIF container's property files share (library-internal): the XMP
// mirror of a property, the update bracket of one property change, and the
// part of Rewrite that writes the text properties back.
#pragma once

#include "kestrix/xmp/XMPPacket.h"

#include <string_view>

namespace Kestrix::Exif {
class TCustomExifData;
}

namespace Kestrix::Exif::Detail {

// Where a property mirrors itself in the XMP packet; xsUnknown for nowhere.
struct TMirror {
    TXMPKnownNamespace Schema;
    std::string_view Name;
    TXMPPropertyKind Kind = TXMPPropertyKind::xpSimple;
};

inline constexpr TMirror NoMirror{TXMPNamespace::xsUnknown, {}};

// Updates the mirror with the text under the packet's write policy: bags
// split at ";" alone, a sequence is one item (a name such as "Doe, Jane").
void Mirror(TXMPPacket& packet, const TMirror& mirror, std::string_view value);

// Runs `edit` in one update bracket of the container, so that a property
// change is reported once.
template <typename TData, typename TEdit> void AsOneChange(TData& data, TEdit&& edit) {
    data.BeginUpdate();
    try {
        edit();
    } catch (...) {
        data.EndUpdate();
        throw;
    }
    data.EndUpdate();
}

// Writes back, through what their setters write, the text properties Rewrite
// covers. A tag that reads as no text is left as it is (it may hold what this
// library cannot read, such as a JIS comment), and ASCII text beyond ASCII is
// left as stored while EnforceASCII is on instead of being refused.
void RewriteTextProperties(TCustomExifData& data);

} // namespace Kestrix::Exif::Detail
