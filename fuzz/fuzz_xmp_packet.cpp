// Loads arbitrary bytes as an XMP packet. A packet that loads must be written back as it was read
// (cached text), and the text generated from its model must load into the same model again and
// generate the same text.
#include "kestrix/xmp/XMPPacket.h"
#include "support/XMPModel.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace Kestrix::Exif;

namespace {

std::string Saved(TXMPPacket& packet) {
    TMemoryStream stream;
    packet.SaveToStream(stream);
    const auto bytes = stream.GetBytes();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

bool Load(TXMPPacket& packet, std::string_view text) {
    TUserMemoryStream stream(text.data(), text.size());
    return packet.TryLoadFromStream(stream);
}

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    TXMPPacket packet;
    if (!Load(packet, input)) {
        return 0;
    }
    if (input.starts_with(XMPHeader)) {
        input.erase(0, XMPHeader.size());
    }
    for (char& c : input) {
        c = c == '\0' ? ' ' : c;
    }
    Check(Saved(packet) == input);

    const std::string model = Testing::XMPListing(packet);
    packet.ResetRawXMLCache();
    const std::string generated = Saved(packet);
    TXMPPacket reloaded;
    Check(Load(reloaded, generated));
    Check(Testing::XMPListing(reloaded) == model);
    reloaded.ResetRawXMLCache();
    Check(Saved(reloaded) == generated);
    return 0;
}
