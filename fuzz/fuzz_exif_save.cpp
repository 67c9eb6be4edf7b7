// Loads the EXIF of arbitrary bytes as a JPEG, PSD or TIFF image, changes a
// tag, saves the image into memory and loads it again. The change must be
// there and the maker note's bytes must be as they were; a JPEG saved again
// from what the first save wrote must come out the same. A save may refuse
// damaged input, but nothing may crash or leak.
#include "kestrix/exif/ExifData.h"
#include "kestrix/exif/ExifTagIDs.h"
#include "kestrix/jpeg/JPEGScanner.h"
#include "kestrix/tiff/TiffTagIDs.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <vector>

using namespace Kestrix::Exif;

namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string NewSoftware = "fuzzed";

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

std::optional<Bytes> MakerNoteBytes(TExifData& exif) {
    const TExifTag* tag = exif.GetSection(TExifSectionKind::esDetails).Find(TagIDs::ttMakerNote);
    if (tag == nullptr) {
        return std::nullopt;
    }
    return Bytes(tag->GetBytes().begin(), tag->GetBytes().end());
}

// The image with the container written into it; none when the writer refuses.
std::optional<Bytes> Save(TExifData& exif, const Bytes& image) {
    TUserMemoryStream input(image.data(), image.size());
    const TGraphicWriter writer = exif.GetWriterSelector()(input);
    if (!writer) {
        return std::nullopt;
    }
    input.SetPosition(0);
    TMemoryStream output;
    try {
        writer(input, output);
    } catch (const Exception&) {
        return std::nullopt;
    }
    const auto bytes = output.GetBytes();
    return Bytes(bytes.begin(), bytes.end());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Bytes image(data, data + size);
    TExifData exif;
    try {
        TUserMemoryStream input(image.data(), image.size());
        if (!exif.LoadFromGraphic(input)) {
            return 0;
        }
    } catch (const Exception&) {
        return 0;
    }
    exif.GetSection(TExifSectionKind::esGeneral).SetStringValue(TagIDs::ttSoftware, NewSoftware);
    const auto makerNote = MakerNoteBytes(exif);
    const auto saved = Save(exif, image);
    if (!saved) {
        return 0;
    }
    TExifData reloaded;
    TUserMemoryStream input(saved->data(), saved->size());
    Check(reloaded.LoadFromGraphic(input));
    Check(reloaded.GetSection(TExifSectionKind::esGeneral).GetStringValue(TagIDs::ttSoftware) ==
          NewSoftware);
    Check(MakerNoteBytes(reloaded) == makerNote);
    input.SetPosition(0);
    if (IsJPEGStream(input)) {
        const auto again = Save(exif, *saved);
        Check(again && *again == *saved);
    }
    return 0;
}
