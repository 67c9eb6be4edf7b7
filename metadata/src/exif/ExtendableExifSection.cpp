// Sections that may gain tags: adding from a persistent source, copying.
#include "kestrix/exif/ExifSection.h"
#include "kestrix/platform/Exceptions.h"

#include <vector>

namespace Kestrix::Exif {

// The source is saved to a memory stream and stored as whole elements, with the count rounded up.
// Five bytes as 4-byte elements give count 2 plus three zero pad bytes. A type with element size
// 0, or a count above INT32_MAX, throws ERangeError.
TExifTag& TExtendableExifSection::AddOrUpdate(TTiffTagID id, TTiffDataType dataType,
                                              IStreamPersist& source) {
    TMemoryStream stream;
    source.SaveToStream(stream);
    const std::int64_t elementSize = TiffElementSize(dataType);
    if (elementSize == 0) {
        throw ERangeError();
    }
    const std::int64_t elementCount = (stream.GetSize() + elementSize - 1) / elementSize;
    if (elementCount > INT32_MAX) {
        throw ERangeError();
    }
    // The last element is padded with zero bytes.
    std::vector<std::uint8_t> data = stream.TakeBytes();
    data.resize(static_cast<std::size_t>(elementCount * elementSize), 0);
    return AddOrUpdate(id, dataType, static_cast<std::int32_t>(elementCount), data.data());
}

// Clear and copy run inside one update bracket. Self-assignment returns early because Clear would
// empty the source first.
void TExtendableExifSection::Assign(const TExifSection* source) {
    if (source == this) {
        return;
    }
    InUpdateBracket([&] {
        Clear();
        if (source != nullptr) {
            CopyTags(*source);
        }
    });
}

// Adds or updates each of the source's tags; tags here that the source lacks are kept.
void TExtendableExifSection::CopyTags(const TExifSection& section) {
    if (&section == this) {
        return;
    }
    for (const TExifTag& tag : section) {
        AddOrUpdate(tag.GetID(), tag.GetDataType(), tag.GetElementCount(), tag.GetBytes().data());
    }
}

} // namespace Kestrix::Exif
