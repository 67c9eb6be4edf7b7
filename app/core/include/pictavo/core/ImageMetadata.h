// The metadata containers of one image file and the field names that reach
// their properties (see FieldNames.h). Every container is loaded from one
// reading of the file, and an update writes the changes of all of them into
// one new copy of the file that replaces it in a single step.
#pragma once

#include "kestrix/platform/Exceptions.h"
#include "pictavo/core/FieldNames.h"
#include "pictavo/core/MetadataContainer.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Pictavo::Core {

struct TFieldRef {
    std::string FieldName;
    TMetadataContainer* Container = nullptr;
    std::string PropertyName;
    TFieldShape Shape = TFieldShape::shText;
};

class TImageMetadata {
public:
    TImageMetadata();
    ~TImageMetadata();
    TImageMetadata(const TImageMetadata&) = delete;
    TImageMetadata& operator=(const TImageMetadata&) = delete;

    // Raises EPropertyError "Property %s does not exist" (with the field name)
    // for a name no container publishes under its prefix, "Invalid property
    // type: %s" when the prefix asks for the other kind (or the property has
    // no text form).
    TFieldRef Resolve(const std::string& fieldName) const;
    // Every name Resolve accepts: the text fields, then the list fields.
    static std::vector<std::string> ListFieldNames();

    // Loads every container from the file. Raises EUnsupportedGraphicFormat
    // when none of them knows its format.
    void Load(const std::string& fileName);
    void Load(Kestrix::Exif::TStream& image);

    std::string GetText(const TFieldRef& field) const;
    std::vector<std::string> GetStrings(const TFieldRef& field) const;
    // False when the field reads as it does in an image without metadata: an
    // enumeration then reads its "missing" member (Orientation=toUndefined),
    // which is no value of the image.
    bool HasValue(const TFieldRef& field) const;
    void SetText(const TFieldRef& field, const std::string& value);
    void SetStrings(const TFieldRef& field, const std::vector<std::string>& value);
    // The value as a field-table row shows it: a list joined into lines.
    std::string GetRowText(const TFieldRef& field) const;
    // The same for a field routed ahead (RouteFieldName) that Resolve accepts:
    // reading every listed field of every file goes this shorter way.
    std::string GetRowText(const TFieldRoute& route) const;
    void SetRowText(const TFieldRef& field, const std::string& text);

    // Loads the containers from the file, runs `edit` on them and, when it
    // changed any, writes every changed container into one new copy of the
    // file, which then replaces the file. Loading, editing and writing work on
    // one open file. A failure anywhere, `edit` raising included, leaves the
    // file byte-identical. False when `edit` changed nothing (nothing written).
    bool Update(const std::string& fileName, const std::function<void(TImageMetadata&)>& edit);
    // Update without putting the new copy in place: null when `edit` changed
    // nothing. See PrepareFileRewrite for `flushData`.
    std::unique_ptr<Kestrix::Exif::TFileReplacement>
    PrepareUpdate(const std::string& fileName, const std::function<void(TImageMetadata&)>& edit,
                  bool flushData);
    // The size of the image last loaded.
    std::int64_t GetLoadedSize() const { return FLoadedSize; }

private:
    std::vector<TMetadataContainer*> Containers() const;
    TMetadataContainer* ContainerFor(TFieldSource source) const;

    std::unique_ptr<TExifContainer> FExif;
    std::unique_ptr<TIPTCContainer> FIPTC;
    std::int64_t FLoadedSize = 0;
};

} // namespace Pictavo::Core
