// The signature tests of the maker-note types.
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/exif/MakerNote.h"

#include <cstring>

namespace Kestrix::Exif {

namespace {

// The maker note holds more bytes than `signature` and begins with it.
bool StartsWith(const TExifTag& tag, std::string_view signature) {
    // Both the element count and the byte buffer must exceed the signature's length, so at least
    // one byte follows it: "AOC\0" needs five bytes.
    const auto bytes = tag.GetBytes();
    return static_cast<std::int64_t>(tag.GetElementCount()) >
               static_cast<std::int64_t>(signature.size()) &&
           bytes.size() > signature.size() &&
           std::memcmp(bytes.data(), signature.data(), signature.size()) == 0;
}

// A text tag of the container's main image section (the camera make and
// model), empty when the tag has no container. Cameras pad these texts with
// blanks or NULs ("KONICA MINOLTA " and a NUL): the padding does not count.
std::string MainImageText(const TExifTag& tag, TTiffTagID id) {
    const TExifSection* const section = tag.GetSection();
    if (section == nullptr || section->GetOwner() == nullptr) {
        return {};
    }
    std::string text =
        section->GetOwner()->GetSection(TExifSectionKind::esGeneral).GetStringValue(id);
    // Cuts trailing blanks and NULs: "CASIO  " becomes "CASIO". Text made only of padding gives
    // npos, which wraps to 0 after the +1 and empties the string.
    text.erase(text.find_last_not_of(std::string_view(" \0", 2)) + 1);
    return text;
}

std::string CameraMake(const TExifTag& tag) {
    return MainImageText(tag, TagIDs::ttMake);
}

// On a match writes the fixed header size; on a miss `result` is left untouched.
bool TestSignature(const TExifTag& tag, std::string_view signature, std::int32_t headerSize,
                   std::int32_t& result) {
    if (!StartsWith(tag, signature)) {
        return false;
    }
    result = headerSize;
    return true;
}

// Compares the trimmed make exactly, so "Canon" matches but "Canon Inc." does not. A header size
// of 0 puts the directory at the maker note's first byte.
bool TestMake(const TExifTag& tag, std::string_view make, std::int32_t& headerSize) {
    if (CameraMake(tag) != make) {
        return false;
    }
    headerSize = 0;
    return true;
}

// The byte order of a "II" or "MM" mark at `offset`; `endianness` unchanged
// for anything else.
void TakeByteOrderMark(const TExifTag& tag, std::size_t offset, TEndianness& endianness) {
    // Needs two bytes at `offset`; a shorter buffer leaves `endianness` as it was.
    const auto bytes = tag.GetBytes();
    if (bytes.size() < offset + 2) {
        return;
    }
    if (bytes[offset] == 'M' && bytes[offset + 1] == 'M') {
        endianness = TEndianness::BigEndian;
    } else if (bytes[offset] == 'I' && bytes[offset + 1] == 'I') {
        endianness = TEndianness::SmallEndian;
    }
}

} // namespace

TExifMakerNoteClass THeaderlessMakerNote::GetClass() const {
    return MakerNoteClassOf<THeaderlessMakerNote>();
}

// Accepts every tag, which lets Choose use this type when no other type accepts the tag.
bool THeaderlessMakerNote::TestFormat(const TExifTag&, std::int32_t& headerSize) {
    headerSize = 0;
    return true;
}

bool TCanonMakerNote::TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize) {
    return TestMake(sourceTag, "Canon", headerSize);
}

// Canon maker notes are read little-endian whatever byte order the container uses.
void TCanonMakerNote::AdjustIFDInfo(const TExifTag&, TEndianness& endianness,
                                    TExifDataOffsetsType&) {
    endianness = TEndianness::SmallEndian;
}

bool TCasioMakerNote::TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize) {
    return TestMake(sourceTag, "CASIO", headerSize);
}

bool TKonicaMinoltaMakerNote::TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize) {
    return TestMake(sourceTag, "KONICA MINOLTA", headerSize);
}

// A prefix test, unlike TestMake: "NIKON" and "NIKON CORPORATION" both match.
bool TNikonType2MakerNote::TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize) {
    if (!CameraMake(sourceTag).starts_with("NIKON")) {
        return false;
    }
    headerSize = 0;
    return true;
}

bool TCasio2MakerNote::TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize) {
    // The six-byte signature includes three NULs; the directory follows at byte 6.
    return TestSignature(sourceTag, {"QVC\0\0\0", 6}, 6, headerSize);
}

bool TPanasonicMakerNote::TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize) {
    return TestSignature(sourceTag, {"Panasonic\0\0\0", 12}, 12, headerSize);
}

void TPanasonicMakerNote::AdjustIFDInfo(const TExifTag&, TEndianness& endianness,
                                        TExifDataOffsetsType&) {
    endianness = TEndianness::SmallEndian;
}

namespace {

// Pentax cameras put a byte-order mark behind the signature and the directory
// behind the mark.
bool HasPentaxByteOrderMark(const TExifTag& tag) {
    // Bytes 4 and 5 follow the four signature bytes; at least seven bytes are required.
    const auto bytes = tag.GetBytes();
    return bytes.size() > 6 &&
           ((bytes[4] == 'M' && bytes[5] == 'M') || (bytes[4] == 'I' && bytes[5] == 'I'));
}

} // namespace

// The header is 6 bytes with the mark and 4 without it.
bool TPentaxMakerNote::TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize) {
    return TestSignature(sourceTag, {"AOC\0", 4}, HasPentaxByteOrderMark(sourceTag) ? 6 : 4,
                         headerSize);
}

// With a mark the byte order comes from bytes 4 and 5; without one the container's order stays.
void TPentaxMakerNote::AdjustIFDInfo(const TExifTag& sourceTag, TEndianness& endianness,
                                     TExifDataOffsetsType&) {
    if (HasPentaxByteOrderMark(sourceTag)) {
        TakeByteOrderMark(sourceTag, 4, endianness);
    }
}

bool TNikonType1MakerNote::TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize) {
    return TestSignature(sourceTag, {"Nikon\0\x01\0", 8}, 8, headerSize);
}

// More than 18 elements are needed; the signature is seven bytes and the directory starts at byte
// 18.
bool TNikonType3MakerNote::TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize) {
    // The test asks for more than the header's 18 bytes.
    if (sourceTag.GetElementCount() <= 18) {
        return false;
    }
    return TestSignature(sourceTag, {"Nikon\0\x02", 7}, 18, headerSize);
}

// "MM" at bytes 10 and 11 means big-endian; anything else, including a buffer shorter than 12
// bytes, means little-endian. Parse then uses the header size as base with an internal offset of
// -8.
void TNikonType3MakerNote::AdjustIFDInfo(const TExifTag& sourceTag, TEndianness& endianness,
                                         TExifDataOffsetsType& dataOffsetsType) {
    const auto bytes = sourceTag.GetBytes();
    const bool motorola = bytes.size() >= 12 && bytes[10] == 'M' && bytes[11] == 'M';
    endianness = motorola ? TEndianness::BigEndian : TEndianness::SmallEndian;
    dataOffsetsType = TExifDataOffsetsType::doFromIFDStart;
}

// Gives an empty string when the maker note has no such tag.
std::string TNikonType3MakerNote::TextOf(TTiffTagID id) const {
    const TExifTag* const tag = GetTags().Find(id);
    return tag == nullptr ? std::string() : tag->GetAsString();
}

TTiffLongWordFraction TNikonType3MakerNote::FractionOf(TTiffTagID id) const {
    return GetTags().GetFractionValue(id, 0);
}

// More than 12 elements are needed; after the eight signature bytes the directory begins at byte
// 12.
bool TSonyMakerNote::TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize) {
    if (sourceTag.GetElementCount() <= 12) {
        return false;
    }
    return TestSignature(sourceTag, {"SONY DSC", 8}, 12, headerSize);
}

// Only the model "DSLR-A100" is read big-endian; every other model, or none, little-endian.
void TSonyMakerNote::AdjustIFDInfo(const TExifTag& sourceTag, TEndianness& endianness,
                                   TExifDataOffsetsType&) {
    endianness = MainImageText(sourceTag, TagIDs::ttModel) == "DSLR-A100"
                     ? TEndianness::BigEndian
                     : TEndianness::SmallEndian;
}

// Bytes 8 to 11 are read as a little-endian offset: 0C 00 00 00 gives 12, which becomes the header
// size.
bool TFujifilmMakerNote::TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize) {
    if (!StartsWith(sourceTag, "FUJIFILM") || sourceTag.GetBytes().size() < 12) {
        return false;
    }
    const auto bytes = sourceTag.GetBytes();
    const std::uint32_t offset = bytes[8] | (bytes[9] << 8) | (bytes[10] << 16) |
                                 (static_cast<std::uint32_t>(bytes[11]) << 24);
    // The directory lies after the 12 header bytes and inside the maker note.
    if (offset < 12 || offset >= bytes.size()) {
        return false;
    }
    headerSize = static_cast<std::int32_t>(offset);
    return true;
}

// Offsets count from the maker note's own start, as stored little-endian values.
void TFujifilmMakerNote::AdjustIFDInfo(const TExifTag&, TEndianness& endianness,
                                       TExifDataOffsetsType& dataOffsetsType) {
    endianness = TEndianness::SmallEndian;
    dataOffsetsType = TExifDataOffsetsType::doFromMakerNoteStart;
}

namespace {

// The newer Olympus layouts: a signature, a byte-order mark at `markAt`, and the
// directory at `headerSize`, with offsets from the maker note's start.
struct TOlympusLayout {
    // Bytes the maker note must start with.
    std::string_view Signature;
    // Position of the two-byte "II" or "MM" mark.
    std::size_t MarkAt;
    // Position of the directory, also the header size reported by TestFormat.
    std::int32_t HeaderSize;
};
// The first layout has its mark at 8 and directory at 12; the second has its mark at 12 and
// directory at 16.
constexpr TOlympusLayout OlympusLayouts[] = {
    {{"OLYMPUS\0", 8}, 8, 12},
    {{"OM SYSTEM\0", 10}, 12, 16},
};

// Gives the first layout whose signature the tag starts with, or null for the older layouts.
const TOlympusLayout* NewOlympusLayout(const TExifTag& tag) {
    for (const TOlympusLayout& layout : OlympusLayouts) {
        if (StartsWith(tag, layout.Signature)) {
            return &layout;
        }
    }
    return nullptr;
}

} // namespace

// A new layout also needs more elements than its header size.
bool TOlympusMakerNote::TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize) {
    if (const TOlympusLayout* const layout = NewOlympusLayout(sourceTag)) {
        return sourceTag.GetElementCount() > layout->HeaderSize &&
               TestSignature(sourceTag, layout->Signature, layout->HeaderSize, headerSize);
    }
    // The older layout (also Epson's): offsets from the TIFF header.
    return sourceTag.GetElementCount() > 8 &&
           (TestSignature(sourceTag, {"OLYMP\0", 6}, 8, headerSize) ||
            TestSignature(sourceTag, {"EPSON\0", 6}, 8, headerSize));
}

// Older layouts keep the container's byte order and the offsets type TryGetFormat set.
void TOlympusMakerNote::AdjustIFDInfo(const TExifTag& sourceTag, TEndianness& endianness,
                                      TExifDataOffsetsType& dataOffsetsType) {
    if (const TOlympusLayout* const layout = NewOlympusLayout(sourceTag)) {
        TakeByteOrderMark(sourceTag, layout->MarkAt, endianness);
        dataOffsetsType = TExifDataOffsetsType::doFromMakerNoteStart;
    }
}

// The signature is six bytes but the directory starts at byte 8, and more than 8 elements are
// needed.
bool TSanyoMakerNote::TestFormat(const TExifTag& sourceTag, std::int32_t& headerSize) {
    return TestSignature(sourceTag, {"SANYO\0", 6}, 8, headerSize) &&
           sourceTag.GetElementCount() > 8;
}

} // namespace Kestrix::Exif
