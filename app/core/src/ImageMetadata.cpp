/*
 * Holds an EXIF and an IPTC container for one image and lets callers reach their published
 * properties as named fields. Resolve routes a field name to a container and property, checks that
 * it exists with the right kind, and returns a TFieldRef that the getters and setters then use
 * without looking it up again. Load feeds one stream to both containers in Containers() order and
 * fails only when neither recognised it. PrepareUpdate reloads the file, applies a caller's edit
 * and chains the writers of the changed containers into a file rewrite; Update commits that
 * rewrite and syncs the folder.
 */
#include "pictavo/core/ImageMetadata.h"

#include "kestrix/base/LibraryErrors.h"
#include "kestrix/exif/ExifData.h"
#include "kestrix/iptc/IPTCData.h"
#include "kestrix/platform/FileSystem.h"
#include "kestrix/platform/Messages.h"
#include "pictavo/core/ListText.h"
#include "pictavo/core/WriterChain.h"

#include <algorithm>
#include <array>
#include <map>

namespace Pictavo::Core {

using namespace Kestrix::Exif;

namespace {

// Raised by the writer selector of an update that changed nothing, so that
// no new copy of the file is made.
struct TNothingToWrite {};

// Shared by Resolve and the route overload of GetRowText, so every field that cannot be routed or
// has no such property gets the same message naming the field as the caller wrote it.
[[noreturn]] void RaiseUnknownField(const std::string& fieldName) {
    throw EPropertyError(Format(Consts::SUnknownProperty, fieldName));
}

// The EXIF container publishes its settings beside its properties; they are
// no values of an image.
constexpr std::array<std::string_view, 5> ExifSettings = {
    "AlwaysWritePreciseTimes", "Empty", "EnforceASCII", "EnsureEnumsInRange", "XMPWritePolicy"};

// Exact, case-sensitive comparison against the five names.
bool IsExifSetting(std::string_view name) {
    return std::ranges::find(ExifSettings, name) != ExifSettings.end();
}

// Resolve requires list-shaped fields to land on string-list properties and every other shape on
// text properties.
TPropertyKind KindOf(TFieldShape shape) {
    return shape == TFieldShape::shList ? TPropertyKind::pkStrings : TPropertyKind::pkText;
}

} // namespace

// Both containers start empty; nothing is read until Load.
TImageMetadata::TImageMetadata()
    : FExif(std::make_unique<TExifContainer>()), FIPTC(std::make_unique<TIPTCContainer>()) {}

TImageMetadata::~TImageMetadata() = default;

std::vector<TMetadataContainer*> TImageMetadata::Containers() const {
    // EXIF first: its writer may carry an older copy of the IPTC (in a TIFF)
    // that the IPTC container's writer then replaces.
    return {FExif.get(), FIPTC.get()};
}

// Hidden fields have no container; the nullptr lets callers raise the unknown-field error.
TMetadataContainer* TImageMetadata::ContainerFor(TFieldSource source) const {
    switch (source) {
    case TFieldSource::fsExif:
        return FExif.get();
    case TFieldSource::fsIPTC:
        return FIPTC.get();
    case TFieldSource::fsHidden:
        break;
    }
    return nullptr;
}

// Checks run in order: a container exists and the name is not an EXIF setting, the property
// exists, then its kind matches the shape. An EXIF route to a setting such as Empty is rejected as
// unknown even though the container publishes it.
TFieldRef TImageMetadata::Resolve(const std::string& fieldName) const {
    const TFieldRoute route = RouteFieldName(fieldName);
    TMetadataContainer* container = ContainerFor(route.Source);
    if (container == nullptr ||
        (route.Source == TFieldSource::fsExif && IsExifSetting(route.PropertyName))) {
        RaiseUnknownField(fieldName);
    }
    const IPublishedObject& properties = container->Properties();
    if (!properties.HasProperty(route.PropertyName)) {
        RaiseUnknownField(fieldName);
    }
    // A property that exists but has the other kind reports an invalid type rather than an unknown
    // field.
    if (properties.GetPropertyKind(route.PropertyName) != KindOf(route.Shape)) {
        throw EPropertyError(Format(Consts::SInvalidPropertyType, fieldName));
    }
    return {fieldName, container, route.PropertyName, route.Shape};
}

// Uses the data classes' published property lists, not a loaded image, so it reads no member
// state. EXIF text properties keep their own names and settings are skipped; EXIF properties of
// other kinds are left out. IPTC text properties get the "IPTC" prefix and all other IPTC
// properties get "SDA".
std::vector<std::string> TImageMetadata::ListFieldNames() {
    std::vector<std::string> textFields;
    std::vector<std::string> listFields;
    for (const auto& property : TCustomExifData::PublishedProperties().GetProperties()) {
        if (property.Kind == TPropertyKind::pkText && !IsExifSetting(property.Name)) {
            textFields.push_back(property.Name);
        }
    }
    for (const auto& property : TIPTCData::PublishedProperties().GetProperties()) {
        if (property.Kind == TPropertyKind::pkText) {
            textFields.push_back("IPTC" + property.Name);
        } else {
            listFields.push_back("SDA" + property.Name);
        }
    }
    // All list fields follow all text fields.
    textFields.insert(textFields.end(), listFields.begin(), listFields.end());
    return textFields;
}

void TImageMetadata::Load(const std::string& fileName) {
    TFileStream file(fileName, TFileMode::fmOpenRead);
    Load(file);
}

void TImageMetadata::Load(TStream& image) {
    FLoadedSize = image.GetSize();
    bool known = false;
    // The `|| known` order keeps Load called on every container even after one has succeeded, so
    // both are refreshed from this stream.
    for (TMetadataContainer* container : Containers()) {
        known = container->Load(image) || known;
    }
    // Only a stream that no container recognised counts as an unsupported format.
    if (!known) {
        throw EUnsupportedGraphicFormat();
    }
}

std::string TImageMetadata::GetText(const TFieldRef& field) const {
    return field.Container->Properties().GetPropertyText(field.PropertyName);
}

std::vector<std::string> TImageMetadata::GetStrings(const TFieldRef& field) const {
    return field.Container->Properties().GetPropertyStrings(field.PropertyName);
}

// List fields have a value when they hold any element. A text field has one only when it is
// non-empty and differs from what a freshly built, empty TImageMetadata reports for the same field
// name, so a default text shown by an empty container is not taken as data.
bool TImageMetadata::HasValue(const TFieldRef& field) const {
    if (field.Shape == TFieldShape::shList) {
        return !GetStrings(field).empty();
    }
    // Built once; read-only afterwards, so files may be read on several threads.
    static const std::map<std::string, std::string, std::less<>> emptyTexts = [] {
        std::map<std::string, std::string, std::less<>> texts;
        const TImageMetadata empty;
        for (const std::string& name : ListFieldNames()) {
            const TFieldRef emptyField = empty.Resolve(name);
            // List fields are judged by emptiness, so only text defaults are kept.
            if (emptyField.Shape == TFieldShape::shText) {
                texts.emplace(name, empty.GetText(emptyField));
            }
        }
        return texts;
    }();
    const std::string text = GetText(field);
    const auto found = emptyTexts.find(field.FieldName);
    // The lookup uses FieldName, the name passed to Resolve; a name missing from the map counts as
    // set whenever its text is non-empty.
    return !text.empty() && (found == emptyTexts.end() || found->second != text);
}

void TImageMetadata::SetText(const TFieldRef& field, const std::string& value) {
    field.Container->SetText(field.PropertyName, value);
}

void TImageMetadata::SetStrings(const TFieldRef& field, const std::vector<std::string>& value) {
    field.Container->SetStrings(field.PropertyName, value);
}

// List fields are shown as one line per element, each ending in CRLF.
std::string TImageMetadata::GetRowText(const TFieldRef& field) const {
    return field.Shape == TFieldShape::shList ? JoinListText(GetStrings(field)) : GetText(field);
}

// Works straight from a route, without Resolve's property, kind or EXIF-setting checks; only a
// route with no container is refused.
std::string TImageMetadata::GetRowText(const TFieldRoute& route) const {
    const TMetadataContainer* container = ContainerFor(route.Source);
    if (container == nullptr) {
        RaiseUnknownField(route.PropertyName);
    }
    const IPublishedObject& properties = container->Properties();
    return route.Shape == TFieldShape::shList
               ? JoinListText(properties.GetPropertyStrings(route.PropertyName))
               : properties.GetPropertyText(route.PropertyName);
}

// The inverse of GetRowText: for list fields "a\r\nb\r\n" is split into {"a", "b"} before storing.
void TImageMetadata::SetRowText(const TFieldRef& field, const std::string& text) {
    if (field.Shape == TFieldShape::shList) {
        SetStrings(field, SplitListText(text));
    } else {
        SetText(field, text);
    }
}

// selectWriter reloads this object from the stream it is given, so any earlier loaded or edited
// state is replaced before edit runs. The result is nullptr when the edit left every container
// unmodified.
std::unique_ptr<TFileReplacement>
TImageMetadata::PrepareUpdate(const std::string& fileName,
                              const std::function<void(TImageMetadata&)>& edit, bool flushData) {
    const auto selectWriter = [&](TStream& file) -> TGraphicWriter {
        Load(file);
        edit(*this);
        std::vector<TGraphicWriter> writers;
        for (TMetadataContainer* container : Containers()) {
            // Unchanged containers add no writer, so they leave their part of the file as it is.
            if (!container->Modified()) {
                continue;
            }
            TGraphicWriter writer = container->SelectWriter(file);
            // If any changed container has no writer for this file, an empty writer is returned at
            // once and the writers already collected are dropped.
            if (!writer) {
                return {};
            }
            writers.push_back(std::move(writer));
        }
        if (writers.empty()) {
            // Thrown rather than returned so that control leaves PrepareFileRewrite entirely; it
            // is caught below.
            throw TNothingToWrite{};
        }
        // SelectWriter calls may have moved the position; the chained writers read the file from
        // its start.
        file.SetPosition(0);
        // The chain keeps Containers() order: EXIF first, then IPTC.
        return ChainGraphicWriters(std::move(writers));
    };
    try {
        return PrepareFileRewrite(fileName, selectWriter, flushData);
    } catch (const TNothingToWrite&) {
        return nullptr;
    }
}

// Returns true only when a replacement was committed, and false when the edit changed nothing;
// flushData is always true here.
bool TImageMetadata::Update(const std::string& fileName,
                            const std::function<void(TImageMetadata&)>& edit) {
    const auto replacement = PrepareUpdate(fileName, edit, true);
    if (!replacement) {
        return false;
    }
    replacement->Commit();
    SyncFolder(ExtractFileDir(replacement->GetFileName()));
    return true;
}

} // namespace Pictavo::Core
