// Helpers for the tests of the EXIF container's properties: a built block
// loaded into a container, XMP packets to start from, and the compact form of
// a mirrored XMP property.
#pragma once

#include "kestrix/exif/ExifData.h"
#include "kestrix/platform/Streams.h"
#include "support/ExifBlock.h"
#include "support/XMPModel.h"

#include <string>
#include <string_view>

namespace Kestrix::Exif::Testing {

inline void Load(TExifData& data, const TExifBlock& block) {
    const TBlockBytes bytes = block.Build();
    TUserMemoryStream stream(bytes.data(), bytes.size());
    data.LoadFromStream(stream);
}

// A packet whose rdf:Description holds `body` (attributes and elements of the
// tiff, dc, exif, xmp and MicrosoftPhoto schemas).
inline std::string Packet(const std::string& body) {
    return "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
           "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
           "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
           "<rdf:Description rdf:about='' xmlns:tiff='http://ns.adobe.com/tiff/1.0/' "
           "xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:exif='http://ns.adobe.com/exif/1.0/' "
           "xmlns:xmp='http://ns.adobe.com/xap/1.0/' "
           "xmlns:MicrosoftPhoto='http://ns.microsoft.com/photo/1.0'>" +
           body + "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>";
}

// The property in compact form, "<none>" when missing.
inline std::string XMP(TCustomExifData& data, TXMPNamespace schema, std::string_view name) {
    TXMPSchema* const found = data.GetXMPPacket().FindSchema(schema);
    TXMPProperty* const property = found != nullptr ? found->FindProperty(name) : nullptr;
    return property != nullptr ? CompactXMP(*property) : "<none>";
}

} // namespace Kestrix::Exif::Testing
