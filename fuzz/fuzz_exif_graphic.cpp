// Loads the EXIF of arbitrary bytes as a JPEG, PSD or TIFF image and reads all
// of it: every section (the maker note interpreted), every tag as text and
// element by element, and the thumbnail's header. Reading must raise nothing
// and change nothing.
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifTagIDs.h"

#include <cstdint>
#include <cstdlib>

using namespace Kestrix::Exif;

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void ReadTag(const TExifTag& tag) {
    tag.GetAsString();
    // Element texts of long tags tell nothing new past the first few.
    const std::int32_t count = std::min(tag.GetElementCount(), 64);
    for (std::int32_t i = 0; i < count; ++i) {
        tag.GetElementAsString(i);
        tag.ReadWord(i, 0);
        tag.ReadLongWord(i, 0);
        tag.ReadFraction(i, {});
    }
    tag.HasWindowsStringData();
    tag.IsPadding();
}

void ReadSection(const TExifSection& section) {
    TTiffTagID previous = 0;
    for (const TExifTag& tag : section) {
        Check(tag.GetID() >= previous);
        previous = tag.GetID();
        ReadTag(tag);
    }
    std::string text;
    section.TryGetStringValue(TagIDs::ttMake, text);
    section.GetDateTimeValue(TagIDs::ttDateTime, TagIDs::ttSubsecTime);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    TExifData exif;
    try {
        TUserMemoryStream input(data, size);
        exif.LoadFromGraphic(input);
    } catch (const Exception&) {
        // A damaged TIFF or PSD header; the container stays usable.
        Check(!exif.GetModified() && !exif.Updating());
        return 0;
    }
    Check(!exif.GetModified());
    for (const TExifSection& section : exif) {
        ReadSection(section);
    }
    const TExifMakerNote& makerNote = exif.GetMakerNote();
    Check(&makerNote.GetTags() == &exif.GetSection(TExifSectionKind::esMakerNote));
    if (const auto* nikon = dynamic_cast<const TNikonType3MakerNote*>(&makerNote)) {
        nikon->GetSerialNumber();
        nikon->GetMiscRatio();
    }
    if (const TJPEGImage* thumbnail = exif.GetThumbnailOrNull()) {
        Check(!thumbnail->Empty());
        thumbnail->GetWidth();
        thumbnail->GetHeight();
    }
    exif.HasMakerNote();
    exif.Empty();
    // Reading, the maker note included, is no edit.
    Check(!exif.GetModified());
    return 0;
}
