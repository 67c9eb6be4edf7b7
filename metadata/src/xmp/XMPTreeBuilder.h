// Builds the model of a packet from its text through libxml2.
#pragma once

#include <string>

namespace Kestrix::Exif {

class TXMPPacket;

// Parses `text` (zero bytes already replaced). False when it is no well-formed
// XML, has a DOCTYPE or has no RDF element: the packet is then unchanged.
// Otherwise the packet's model is replaced and `text` becomes its cached text;
// no change is signalled.
bool LoadXMPPacketText(TXMPPacket& packet, std::string text);

} // namespace Kestrix::Exif
