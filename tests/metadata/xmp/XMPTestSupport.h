#pragma once

// Packet texts and loaders shared by the XMP tests.

#include "kestrix/platform/Streams.h"
#include "kestrix/xmp/XMPPacket.h"
#include "support/XMPModel.h"

#include <memory>
#include <string>
#include <string_view>

namespace XMPTestSupport {

using namespace Kestrix::Exif;

inline constexpr std::string_view DCURI = "http://purl.org/dc/elements/1.1/";
inline constexpr std::string_view TestURI = "urn:test:";

// A packet in the usual wrapper: one rdf:Description with `attributes` and `body`, prefixes rdf,
// dc, exif, xmpMM, stRef and t (urn:test:) declared on rdf:RDF.
inline std::string WrapPacket(std::string_view attributes, std::string_view body) {
    std::string text = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                       "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\""
                       " xmlns:dc=\"http://purl.org/dc/elements/1.1/\""
                       " xmlns:exif=\"http://ns.adobe.com/exif/1.0/\""
                       " xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\""
                       " xmlns:stRef=\"http://ns.adobe.com/xap/1.0/sType/ResourceRef#\""
                       " xmlns:t=\"urn:test:\">\n"
                       "<rdf:Description rdf:about=\"\"";
    text += attributes;
    text += ">\n";
    text += body;
    text += "\n</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
    return text;
}

inline std::unique_ptr<TXMPPacket> LoadedPacket(std::string_view text) {
    auto packet = std::make_unique<TXMPPacket>();
    packet->SetRawXML(text);
    return packet;
}

// Every top-level property of every schema in compact form, separated by spaces.
inline std::string CompactProperties(TXMPPacket& packet) {
    std::string text;
    for (TXMPSchema& schema : packet) {
        for (const TXMPProperty& property : schema) {
            if (!text.empty()) {
                text += ' ';
            }
            text += Testing::CompactXMP(property);
        }
    }
    return text;
}

inline std::string Saved(TXMPPacket& packet) {
    TMemoryStream stream;
    packet.SaveToStream(stream);
    const auto bytes = stream.GetBytes();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

} // namespace XMPTestSupport
