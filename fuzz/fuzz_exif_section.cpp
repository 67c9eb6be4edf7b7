// Loads arbitrary bytes as a TIFF structure into EXIF sections the way a
// container does (IFD0, IFD1, the Exif, GPS and interoperability directories),
// reads every tag in every form, writes each directory back and checks that it
// reads back as the same tags.
#include "kestrix/Exif.h"
#include "kestrix/StreamHelper.h"
#include "kestrix/TiffUtils.h"
#include "support/ExifOwner.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace Kestrix::Exif;
using namespace Kestrix::Exif::Testing;

namespace {

// Aborts, so the fuzzer records the input as a crash.
void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void ReadEverything(TExifSection& section) {
    for (TExifTag& tag : section) {
        tag.GetAsString();
        // At most 64 elements are read per tag to keep long tags cheap. The section getters are
        // also called with each tag's ID, using arbitrary fallbacks and ranges.
        for (std::int32_t i = 0; i < std::min(tag.GetElementCount(), 64); ++i) {
            tag.GetElementAsString(i);
            tag.ReadWord(i, 0);
            tag.ReadLongWord(i, 0);
            tag.ReadFraction(i, {});
        }
        tag.IsPadding();
        tag.IsIPTCBlock(false);
        std::string text;
        section.TryGetStringValue(tag.GetID(), text);
        section.TryGetWindowsStringValue(tag.GetID(), text);
        section.GetDateTimeValue(tag.GetID(), TagIDs::ttSubsecTime);
        section.GetSmallIntValue(tag.GetID(), 0, 0, -10, 10);
        section.GetLongIntValue(tag.GetID(), 0);
    }
}

// Writes the section as one directory and loads it back.
void CheckRoundTrip(TExifSection& section, TEndianness order) {
    TMemoryStream stream;
    // Builds a minimal TIFF: the byte-order mark, 42, and offset 8 pointing at a single directory.
    const std::uint8_t mark = order == TEndianness::BigEndian ? 'M' : 'I';
    stream.WriteBuffer(std::array<std::uint8_t, 2>{mark, mark});
    WriteWord(stream, 42, order);
    WriteLongWord(stream, 8, order);
    WriteWord(stream, static_cast<std::uint16_t>(section.GetCount()), order);
    // Outside data starts after the 8-byte header, the 2-byte count, 12 bytes per entry and the
    // 4-byte next-directory offset; with 3 tags that is 8+2+36+4 = 50.
    std::uint32_t dataOffset = 8 + 2 + 12 * static_cast<std::uint32_t>(section.GetCount()) + 4;
    for (const TExifTag& tag : section) {
        tag.WriteEntry(stream, order, dataOffset);
        // Only data longer than 4 bytes lies outside its entry and moves the offset. The second
        // loop writes that data in the same tag order the offsets were handed out in.
        if (tag.GetDataSize() > 4) {
            dataOffset += static_cast<std::uint32_t>(tag.GetDataSize());
        }
    }
    WriteLongWord(stream, 0, order);
    for (const TExifTag& tag : section) {
        tag.WriteEntryData(stream, order);
    }
    stream.SetPosition(0);
    auto parser = CreateTiffParser(stream);
    TExifSection loaded(nullptr, TExifSectionKindEx::esUserDefined);
    // Only the first directory is loaded; the written file holds just one.
    for (const auto& directory : *parser) {
        loaded.Load(*directory, false);
        break;
    }
    // Tags that were refused on loading went back as empty entries of their own.
    Check(loaded.GetCount() == section.GetCount());
    // Tags are compared by position, so order, type, count and raw bytes must all match after the
    // reload.
    for (std::int32_t i = 0; i < section.GetCount(); ++i) {
        const TExifTag& a = section.GetTag(i);
        const TExifTag& b = loaded.GetTag(i);
        Check(a.GetID() == b.GetID() && a.GetDataType() == b.GetDataType() &&
              a.GetElementCount() == b.GetElementCount());
        Check(a.GetBytes().size() == b.GetBytes().size() &&
              std::memcmp(a.GetBytes().data(), b.GetBytes().data(), a.GetBytes().size()) == 0);
    }
}

void EditCopies(TExifSection& section) {
    // Edits run on a copy, so the owner's section stays as it was loaded.
    TExtendableExifSection copy(nullptr, TExifSectionKindEx::esGeneral);
    copy.CopyTags(section);
    for (TExifTag& tag : copy) {
        const std::string text = tag.GetAsString();
        try {
            tag.SetAsString(text);
        } catch (const Exception&) {
            // Texts of ASCII tags with other characters are refused; nothing else is.
        }
        // Forcing the short type and halving the count puts every tag through a type and size
        // change, for example 5 elements becoming 2.
        tag.SetDataType(TTiffDataType::tdShort);
        tag.SetElementCount(tag.GetElementCount() / 2);
    }
    copy.SetDateTimeValue(TagIDs::ttDateTime, 0, copy.GetDateTimeValue(TagIDs::ttDateTime, 0));
    // Removes padding tags until RemovePaddingTag reports that none is left.
    while (copy.RemovePaddingTag()) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TUserMemoryStream stream(data, size);
    TTestExifOwner owner;
    owner.AlwaysWritePreciseTimes = true;
    try {
        auto parser = CreateTiffParser(stream);
        // The lowest bit of the input's last byte chooses whether directories load as if from a
        // TIFF file, so both paths are reached; empty input gives false.
        const bool fromTiffFile = size > 0 && (data[size - 1] & 1) != 0;
        for (const auto& directory : *parser) {
            // Directory 0 fills the general section; the next directory fills the thumbnail
            // section and ends the walk.
            if (directory->GetIndex() == 0) {
                owner.GetSection(TExifSectionKind::esGeneral).Load(*directory, fromTiffFile);
            } else {
                owner.GetSection(TExifSectionKind::esThumbnail).Load(*directory, fromTiffFile);
                break;
            }
        }
        // Each link names the section that holds a pointer tag and the section that the directory
        // it points to fills. Interop hangs off the Exif directory, so its link comes after the
        // Exif link.
        const struct {
            TExifSectionKind From;
            TTiffTagID Pointer;
            TExifSectionKind To;
        } links[] = {
            {TExifSectionKind::esGeneral, TagIDs::ttExifOffset, TExifSectionKind::esDetails},
            {TExifSectionKind::esGeneral, TagIDs::ttGPSOffset, TExifSectionKind::esGPS},
            {TExifSectionKind::esDetails, TagIDs::ttInteropOffset, TExifSectionKind::esInterop},
        };
        for (const auto& link : links) {
            if (auto pointer = owner.GetSection(link.From).FindTag(link.Pointer)) {
                if (auto directory = parser->ParseSubDirectory(*pointer)) {
                    owner.GetSection(link.To).Load(*directory, fromTiffFile);
                }
            }
        }
    } catch (const Exception&) {
        // Bad headers and reads beyond the stream are documented outcomes.
    }
    // Each of the sections cast from kinds 1 to 5 is read, round-tripped in both byte orders and
    // edited. This includes sections left empty or partly loaded when an exception cut loading
    // short.
    for (int kind = 1; kind <= 5; ++kind) {
        TExifSection& section = owner.GetSection(static_cast<TExifSectionKind>(kind));
        ReadEverything(section);
        CheckRoundTrip(section, TEndianness::BigEndian);
        CheckRoundTrip(section, TEndianness::SmallEndian);
        EditCopies(section);
    }
    return 0;
}
