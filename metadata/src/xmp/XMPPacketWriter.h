// The packet text generated from the model.
#pragma once

#include <string>

namespace Kestrix::Exif {

class TXMPPacket;

std::string GenerateXMPPacketText(TXMPPacket& packet);

} // namespace Kestrix::Exif
