/*
 * Maps field names onto the properties of an IPTC container that TFileMetadata owns, and loads and
 * saves that container from image files. Resolve picks the container and the kind expected from
 * the name's prefix, strips the prefix, and then checks that the container publishes a property of
 * that name and kind. ListFieldNames builds a temporary instance and lists the published names,
 * each with the prefix that its kind requires. Loading and saving pass straight to the IPTC
 * container.
 */
#include "FileMetadata.h"

#include "kestrix/iptc/IPTCData.h"
#include "kestrix/platform/Messages.h"
#include "kestrix/platform/Text.h"

#include <string_view>

namespace Pictavo::Cli {

using namespace Kestrix::Exif;

namespace {

// Neither prefix starts the other, so the order of the checks in Resolve cannot send a name the
// wrong way: "IPTCCity" becomes "City" as text, "SDAKeywords" becomes "Keywords" as a list.
constexpr std::string_view IPTCTextPrefix = "IPTC";
constexpr std::string_view IPTCListPrefix = "SDA";

[[noreturn]] void RaiseUnknownField(const std::string& fieldName) {
    throw EPropertyError(Format(Consts::SUnknownProperty, fieldName));
}

} // namespace

// FIPTC is set in every instance, so Resolve and ListFieldNames use it without a null check.
TFileMetadata::TFileMetadata() : FIPTC(std::make_unique<TIPTCData>()) {}

TFileMetadata::~TFileMetadata() = default;

TFieldRef TFileMetadata::Resolve(const std::string& fieldName) const {
    const std::string_view name = fieldName;
    // Container stays null until a prefix matches; a name with no known prefix raises an error
    // before the container is used.
    TFieldRef ref{fieldName, nullptr, {}, TPropertyKind::pkText};
    if (name.starts_with(IPTCTextPrefix)) {
        ref.Container = FIPTC.get();
        ref.PropertyName = name.substr(IPTCTextPrefix.size());
        ref.Kind = TPropertyKind::pkText;
    } else if (name.starts_with(IPTCListPrefix)) {
        ref.Container = FIPTC.get();
        ref.PropertyName = name.substr(IPTCListPrefix.size());
        ref.Kind = TPropertyKind::pkStrings;
    } else {
        // The field table's "DTTV" rows (IPTC dates) are never read or written
        // by name; every other name is an EXIF one, and the EXIF container
        // publishes no properties yet.
        RaiseUnknownField(fieldName);
    }
    if (!ref.Container->HasProperty(ref.PropertyName)) {
        RaiseUnknownField(fieldName);
    }
    // A property that exists but has the other kind fails here, for example "SDACity" when City is
    // a text property.
    if (ref.Container->GetPropertyKind(ref.PropertyName) != ref.Kind) {
        throw EPropertyError(Format(Consts::SInvalidPropertyType, fieldName));
    }
    return ref;
}

std::vector<std::string> TFileMetadata::ListFieldNames() {
    // The property names come from a container instance, so the static method makes a throwaway
    // one.
    const TFileMetadata metadata;
    std::vector<std::string> textFields;
    std::vector<std::string> listFields;
    for (const std::string& name : metadata.FIPTC->GetPropertyNames()) {
        if (metadata.FIPTC->GetPropertyKind(name) == TPropertyKind::pkText) {
            textFields.push_back(std::string(IPTCTextPrefix) + name);
        } else {
            listFields.push_back(std::string(IPTCListPrefix) + name);
        }
    }
    // Text fields come first, then list fields, each group in the order the container lists its
    // property names.
    textFields.insert(textFields.end(), listFields.begin(), listFields.end());
    return textFields;
}

bool TFileMetadata::LoadFromGraphic(const std::string& fileName) {
    return FIPTC->LoadFromGraphic(fileName);
}

void TFileMetadata::SaveToGraphic(const std::string& fileName) {
    FIPTC->SaveToGraphic(fileName);
}

} // namespace Pictavo::Cli
