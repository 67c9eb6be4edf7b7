// Writing a tag as a TIFF directory entry and its out-of-line data.
#include "kestrix/base/StreamHelpers.h"
#include "kestrix/exif/ExifTag.h"

#include <vector>

namespace Kestrix::Exif {

// Writes the entry's ID, data type and element count, then a four-byte field that holds either the
// value itself or dataOffset.
void TExifTag::WriteEntry(TStream& stream, TEndianness endianness, std::uint32_t dataOffset) const {
    WriteWord(stream, FID, endianness);
    WriteWord(stream, static_cast<std::uint16_t>(FDataType), endianness);
    WriteLongInt(stream, FElementCount, endianness);
    // Data over four bytes cannot sit in the entry, so the field holds dataOffset and
    // WriteEntryData must put the bytes there.
    if (GetDataSize() > 4) {
        WriteLongWord(stream, dataOffset, endianness);
        return;
    }
    std::vector<std::uint8_t> value = TiffDataInByteOrder(GetBytes(), FDataType, endianness);
    // Shorter data is zero-padded to fill the field.
    value.resize(4, 0);
    stream.WriteBuffer(value);
}

void TExifTag::WriteEntryData(TStream& stream, TEndianness endianness) const {
    if (GetDataSize() <= 4) {
        return;
    }
    stream.WriteBuffer(TiffDataInByteOrder(GetBytes(), FDataType, endianness));
}

} // namespace Kestrix::Exif
