// Loads the XMP of arbitrary bytes as an image, updates properties, saves the packet into the
// image in memory and loads it again: the updates must be there and every other property as it
// was.
#include "kestrix/platform/Exceptions.h"
#include "kestrix/xmp/XMPPacket.h"
#include "support/ByteSources.h"
#include "support/XMPModel.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace Kestrix::Exif;

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TXMPPacket packet;
    // A packet that does not parse is kept until the updates replace it.
    packet.SetOnLoadError([](TXMPPacket&, TStream&) {});
    try {
        TUserMemoryStream input(data, size);
        if (!packet.LoadFromGraphic(input)) {
            return 0;
        }
    } catch (const Exception&) {
        return 0; // damaged images are refused
    }
    packet.UpdateProperty(TXMPNamespace::xsDublinCore, "source", "fuzz");
    packet.UpdateBagProperty(TXMPNamespace::xsDublinCore, "subject", "Doe, Jane;lake", ";");
    packet.UpdateDateTimeProperty(TXMPNamespace::xsXMPBasic, "CreateDate",
                                  EncodeDateTime(2024, 3, 1, 10, 15, 0, 0),
                                  std::chrono::minutes(-330));
    const std::string expected = Testing::XMPListing(packet);
    Check(expected.find("'source' {http://purl.org/dc/elements/1.1/} = 'fuzz'") !=
          std::string::npos);

    Testing::TBytesSource image(Testing::Bytes(data, data + size));
    try {
        packet.SaveToGraphic(image);
    } catch (const Exception&) {
        return 0; // damaged images may be refused; the image is then unchanged
    }
    TXMPPacket reloaded;
    Check(reloaded.LoadFromGraphic(image));
    Check(Testing::XMPListing(reloaded) == expected);
    return 0;
}
