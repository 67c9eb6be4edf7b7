// One schema of an XMP packet: the top-level properties of one namespace.
#pragma once

#include "kestrix/xmp/XMPNamespaces.h"
#include "kestrix/xmp/XMPProperty.h"

#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrix::Exif {

class TXMPSchema final : public IXMPPropertyCollection {
public:
    // Made by TXMPPacket::FindOrAddSchema. The namespace is the known member
    // of that URI, else xsUnknown with the URI and no prefix.
    TXMPSchema(TXMPPacket& owner, std::string_view uri);
    ~TXMPSchema() override;
    TXMPSchema(const TXMPSchema&) = delete;
    TXMPSchema& operator=(const TXMPSchema&) = delete;

    TXMPPacket& GetOwner() const { return FOwner; }
    // Changing it passes the new namespace on to every property that follows
    // its schema (and on down), and counts as a change of the packet.
    TXMPNamespaceInfo& GetNamespaceInfo() { return FNamespaceInfo; }
    const TXMPNamespaceInfo& GetNamespaceInfo() const { return FNamespaceInfo; }

    int GetPropertyCount() const { return static_cast<int>(FProperties.size()); }
    TXMPProperty& GetProperty(int index) const { return GetItem(index); }
    // Appends a simple property in the schema's namespace. EInvalidXMPOperation
    // "The schema's PreferredPrefix property must be set before a new item can
    // be added" while the schema has no prefix.
    TXMPProperty& AddProperty(std::string_view name);
    // The first property whose name equals `name` exactly.
    bool FindProperty(std::string_view name, TXMPProperty*& property) const;
    TXMPProperty* FindProperty(std::string_view name) const;
    TXMPProperty& FindOrAddProperty(std::string_view name);
    // Delete every property with one of the names; true when any was deleted.
    bool RemoveProperty(std::string_view name);
    bool RemoveProperties(std::span<const std::string_view> names);
    bool RemoveProperties(std::initializer_list<std::string_view> names) {
        return RemoveProperties(std::span<const std::string_view>(names.begin(), names.size()));
    }

    // IXMPPropertyCollection: the top-level properties.
    TXMPProperty& GetItem(int index) const override;
    int GetCount() const override { return GetPropertyCount(); }

private:
    friend class TXMPProperty;
    friend class TXMPTreeBuilder;

    void Changed();
    void NamespaceChanged();

    // Set while the parser builds a property: its namespace settings are no
    // change of the packet.
    bool FLoadingProperty = false;
    TXMPNamespaceInfo FNamespaceInfo;
    TXMPPacket& FOwner;
    std::vector<std::unique_ptr<TXMPProperty>> FProperties;
};

} // namespace Kestrix::Exif
