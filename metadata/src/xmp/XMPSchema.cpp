/*
 * Holds the top-level properties of one namespace within a packet. Its namespace info is looked up
 * from the URI, and changes to that info are copied down to the properties that follow the
 * schema's namespace. Every change goes to the owning packet's NotifyChange, except while the tree
 * builder has FLoadingProperty set.
 */
#include "kestrix/xmp/XMPSchema.h"

#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Messages.h"
#include "kestrix/xmp/XMPErrors.h"
#include "kestrix/xmp/XMPPacket.h"

#include <algorithm>

namespace Kestrix::Exif {

namespace {

// A URI that FindXMPNamespace knows gets that namespace's info. Any other URI gets info with an
// empty prefix, so AddProperty throws until a prefix is set.
TXMPNamespaceInfo SchemaNamespace(std::string_view uri) {
    const TXMPNamespace kind = FindXMPNamespace(uri);
    if (kind != TXMPNamespace::xsUnknown) {
        return TXMPNamespaceInfo(kind);
    }
    return TXMPNamespaceInfo(std::string_view(), uri);
}

} // namespace

TXMPSchema::TXMPSchema(TXMPPacket& owner, std::string_view uri)
    : FNamespaceInfo(SchemaNamespace(uri)), FOwner(owner) {
    FNamespaceInfo.SetOnChange([this](TXMPNamespaceInfo&) { NamespaceChanged(); });
}

TXMPSchema::~TXMPSchema() = default;

TXMPProperty& TXMPSchema::GetItem(int index) const {
    if (index < 0 || index >= GetPropertyCount()) {
        throw EListError(index);
    }
    return *FProperties[static_cast<std::size_t>(index)];
}

TXMPProperty& TXMPSchema::AddProperty(std::string_view name) {
    if (FNamespaceInfo.GetPrefix().empty()) {
        throw EInvalidXMPOperation(Consts::SPreferredPrefixMustBeSet);
    }
    FProperties.push_back(std::make_unique<TXMPProperty>(*this, nullptr));
    TXMPProperty& property = *FProperties.back();
    property.FName = name;
    Changed();
    return property;
}

bool TXMPSchema::FindProperty(std::string_view name, TXMPProperty*& property) const {
    property = FindProperty(name);
    return property != nullptr;
}

// Returns the first match in order, unlike TXMPProperty::FindSubProperty, which returns the last.
TXMPProperty* TXMPSchema::FindProperty(std::string_view name) const {
    const auto found = std::find_if(FProperties.begin(), FProperties.end(),
                                    [name](const auto& p) { return p->GetName() == name; });
    return found == FProperties.end() ? nullptr : found->get();
}

TXMPProperty& TXMPSchema::FindOrAddProperty(std::string_view name) {
    if (TXMPProperty* found = FindProperty(name)) {
        return *found;
    }
    return AddProperty(name);
}

bool TXMPSchema::RemoveProperty(std::string_view name) {
    return RemoveProperties({name});
}

bool TXMPSchema::RemoveProperties(std::span<const std::string_view> names) {
    // Removes every property whose name is in names, duplicates included, and returns true if at
    // least one went.
    const auto matches = [names](const std::unique_ptr<TXMPProperty>& property) {
        return std::find(names.begin(), names.end(), property->GetName()) != names.end();
    };
    const auto removed = std::remove_if(FProperties.begin(), FProperties.end(), matches);
    if (removed == FProperties.end()) {
        return false;
    }
    FProperties.erase(removed, FProperties.end());
    Changed();
    return true;
}

void TXMPSchema::NamespaceChanged() {
    // Only properties that follow the schema's namespace take the new one, and each passes it on
    // to its own followers.
    for (const auto& property : FProperties) {
        if (property->GetParentNamespace()) {
            property->CopyNamespace(FNamespaceInfo);
            property->PassNamespaceDown();
        }
    }
    Changed();
}

void TXMPSchema::Changed() {
    if (!FLoadingProperty) {
        FOwner.NotifyChange(true);
    }
}

} // namespace Kestrix::Exif
