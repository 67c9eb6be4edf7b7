/*
 * Its base class keeps a modified flag that the setters set and Load clears; the two subclasses
 * wrap the IPTC and EXIF data objects. Before a value is stored, PrepareFor lets each subclass
 * act. The IPTC side switches to UTF-8 when a value does not survive the ANSI round trip. The EXIF
 * side rethrows an error caught while loading, so data that failed to parse is not edited.
 * SelectWriter rewinds the stream and asks the data object for a writer.
 */
#include "pictavo/core/MetadataContainer.h"

#include "kestrix/exif/ExifData.h"
#include "kestrix/iptc/IPTCData.h"
#include "kestrix/platform/Text.h"

#include <algorithm>

namespace Pictavo::Core {

using namespace Kestrix::Exif;

// The stream is rewound because another container may already have read it, and the flag is
// cleared so edits never carry over from an earlier file.
bool TMetadataContainer::Load(TStream& image) {
    image.SetPosition(0);
    FModified = false;
    return LoadFromImage(image);
}

void TMetadataContainer::SetText(std::string_view property, const std::string& value) {
    PrepareFor({value});
    GetProperties().SetPropertyText(property, value);
    FModified = true;
}

void TMetadataContainer::SetStrings(std::string_view property,
                                    const std::vector<std::string>& value) {
    PrepareFor(value);
    GetProperties().SetPropertyStrings(property, value);
    FModified = true;
}

// ---------------------------------------------------------------------------

namespace {

// Text fits when converting to ANSI and back gives the same bytes; ASCII text passes without
// converting.
bool FitsWindows1252(const std::string& text) {
    return IsASCII(text) || AnsiToUTF8(UTF8ToAnsi(text)) == text;
}

} // namespace

TIPTCContainer::TIPTCContainer() : FData(std::make_unique<TIPTCData>()) {}

TIPTCContainer::~TIPTCContainer() = default;

bool TIPTCContainer::LoadFromImage(TStream& image) {
    return FData->LoadFromGraphic(image);
}

// Only marks a change when there was data, so clearing an empty container causes no rewrite.
void TIPTCContainer::Clear() {
    if (!FData->Empty()) {
        FData->Clear();
        MarkModified();
    }
}

IPublishedObject& TIPTCContainer::GetProperties() const {
    return *FData;
}

TGraphicWriter TIPTCContainer::SelectWriter(TStream& image) {
    image.SetPosition(0);
    return FData->GetWriterSelector()(image);
}

void TIPTCContainer::PrepareFor(const std::vector<std::string>& values) {
    // Once UTF-8 is set it is never turned off here.
    if (!FData->GetUTF8Encoded() && !std::ranges::all_of(values, FitsWindows1252)) {
        FData->SetUTF8Encoded(true);
    }
}

// ---------------------------------------------------------------------------

TExifContainer::TExifContainer() : FData(std::make_unique<TExifData>()) {}

TExifContainer::~TExifContainer() = default;

// The parse error is held rather than raised, so the IPTC container still gets to load; the data
// is cleared and the image counts as not recognised here.
bool TExifContainer::LoadFromImage(TStream& image) {
    FLoadError = nullptr;
    try {
        return FData->LoadFromGraphic(image);
    } catch (const Exception&) {
        FLoadError = std::current_exception();
        FData->Clear();
        return false;
    }
}

// Both the container's own flag and the data object's flag must be set.
bool TExifContainer::Modified() const {
    return TMetadataContainer::Modified() && FData->GetModified();
}

IPublishedObject& TExifContainer::GetProperties() const {
    return *FData;
}

TGraphicWriter TExifContainer::SelectWriter(TStream& image) {
    image.SetPosition(0);
    return FData->GetWriterSelector()(image);
}

void TExifContainer::PrepareFor(const std::vector<std::string>& values) {
    (void)values;
    // The held error surfaces on the first attempt to store a value, before anything is changed.
    if (FLoadError) {
        std::rethrow_exception(FLoadError);
    }
}

} // namespace Pictavo::Core
