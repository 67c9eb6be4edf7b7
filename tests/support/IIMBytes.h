// IIM datasets laid out by hand.
#pragma once

#include "support/Bytes.h"

#include <cstdint>
#include <string_view>

namespace Kestrix::Exif::Testing {

// One dataset with the two-byte length form: 1C, record, dataset, length, data.
inline Bytes Dataset(std::uint8_t record, std::uint8_t id, std::string_view data) {
    return Concat({{0x1C, record, id, static_cast<std::uint8_t>(data.size() >> 8),
                    static_cast<std::uint8_t>(data.size() & 0xFF)},
                   ToBytes(data)});
}

// Dataset 1:90 that marks the text as UTF-8.
inline const Bytes UTF8Marker = Dataset(1, 90, "\x1B%G");

} // namespace Kestrix::Exif::Testing
