/*
 * Turns a JPEG marker byte, the byte after 0xFF, into its short name, or into a label that falls
 * back to its hex code when it has no name.
 */
#include "kestrix/jpeg/JPEGMarkers.h"

#include "kestrix/platform/Text.h"

namespace Kestrix::Exif {

std::string JPEGMarkerName(std::uint8_t marker) {
    // Fixed names are checked first because 0xC4, 0xC8 and 0xCC lie inside 0xC0–0xCF and would
    // otherwise come out as SOF4, SOF8 and SOF12.
    switch (marker) {
    case 0xC4:
        return "DHT";
    case 0xC8:
        return "JPG";
    case 0xCC:
        return "DAC";
    case jmSOI:
        return "SOI";
    case jmEOI:
        return "EOI";
    case jmSOS:
        return "SOS";
    case 0xDB:
        return "DQT";
    case 0xDC:
        return "DNL";
    case 0xDD:
        return "DRI";
    case 0xDE:
        return "DHP";
    case 0xDF:
        return "EXP";
    case 0xFE:
        return "COM";
    default:
        break;
    }
    if (marker >= 0xC0 && marker <= 0xCF) {
        // Numbered from the start of the range: 0xC2 gives SOF2, and 0xE1 below gives APP1.
        return Format("SOF%d", marker - 0xC0);
    }
    if (marker >= 0xD0 && marker <= 0xD7) {
        return Format("RST%d", marker - 0xD0);
    }
    if (marker >= 0xE0 && marker <= 0xEF) {
        return Format("APP%d", marker - 0xE0);
    }
    if (marker >= 0xF0 && marker <= 0xFD) {
        return Format("JPG%d", marker - 0xF0);
    }
    return "";
}

std::string JPEGMarkerLabel(std::uint8_t marker) {
    const std::string name = JPEGMarkerName(marker);
    // A byte with no name, such as 0x02, is shown as FF02.
    return name.empty() ? Format("FF%.2X", marker) : name;
}

} // namespace Kestrix::Exif
