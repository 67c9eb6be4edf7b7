// Writing the EXIF container: the EXIF block and the JPEG, PSD and TIFF writers.
#include "kestrix/exif/ExifData.h"
#include "kestrix/platform/Exceptions.h"

namespace Kestrix::Exif {

class TExifData::TTiffCallback final : public ITiffRewriteCallback {
public:
    explicit TTiffCallback(TExifData& owner) : FOwner(owner) {}
    void AddTagsToWrite(TTiffDirectoryRewriter&) override {}
    void FilterOldTag(const ITiffDirectory&, TTiffTagID, bool&, TTiffDataType) override {}

private:
    [[maybe_unused]] TExifData& FOwner;
};

TExifData::TExifData()
    : TCustomExifData(true), FTiffRewriteCallback(std::make_unique<TTiffCallback>(*this)) {}

TExifData::~TExifData() = default;

void TExifData::SaveToStream(TStream&) {
    throw EInvalidOperation("EXIF saving is not built yet");
}

void TExifData::SaveToGraphic(const std::string& fileName) {
    RewriteFileInPlace(fileName, GetWriterSelector());
}

void TExifData::SaveToGraphic(IStreamPersist& graphic) {
    RewritePersistInPlace(graphic, GetWriterSelector());
}

TGraphicWriterSelector TExifData::GetWriterSelector() {
    return [](TStream&) -> TGraphicWriter { return {}; };
}

void TExifData::RemoveMakerNote() {}
void TExifData::RemovePaddingTags() {}
void TExifData::Assign(const TCustomExifData*) {}
void TExifData::CreateThumbnail(const TRGBImage&, int, int) {}
void TExifData::CreateThumbnail(const TJPEGImage*, int, int) {}
void TExifData::StandardizeThumbnail() {}

void FitImageSize(int, int, int, int, int& newWidth, int& newHeight) {
    newWidth = 0;
    newHeight = 0;
}

} // namespace Kestrix::Exif
