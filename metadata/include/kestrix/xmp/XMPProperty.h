// One XMP property: a simple value, a structure of named fields, or an
// alternative (by language), bag or seq array of items.
#pragma once

#include "kestrix/base/Enumerator.h"
#include "kestrix/xmp/XMPNamespaces.h"

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrix::Exif {

enum class TXMPPropertyKind : std::uint8_t {
    xpSimple = 0,
    xpStructure,
    xpAltArray,
    xpBagArray,
    xpSeqArray,
};

// How the update operations treat a missing property: create it, leave it
// missing, or remove the property instead of writing it.
enum class TXMPWritePolicy : std::uint8_t {
    xwAlwaysUpdate = 0,
    xwUpdateIfExists,
    xwRemove,
};

// Where a bag or seq value given as one text is split into items, unless the
// caller names other separators.
inline constexpr std::string_view XMPListSeparators = ",;";

class TXMPPacket;
class TXMPProperty;
class TXMPSchema;
class TXMPPropertyEnumerator;

// An ordered list of properties: the top-level properties of a schema, or the
// sub-properties (fields or items) of a property. Range-for yields
// TXMPProperty& in document order.
class IXMPPropertyCollection {
public:
    virtual ~IXMPPropertyCollection() = default;
    // EListError "List index out of bounds (%d)" outside 0..GetCount()-1.
    virtual TXMPProperty& GetItem(int index) const = 0;
    virtual int GetCount() const = 0;

    TXMPPropertyEnumerator GetEnumerator() const;
    TEnumeratorIterator<TXMPPropertyEnumerator> begin() const;
    std::default_sentinel_t end() const { return {}; }
};

class TXMPPropertyEnumerator {
public:
    explicit TXMPPropertyEnumerator(const IXMPPropertyCollection& source) : FSource(&source) {}
    TXMPProperty& Current() const { return FSource->GetItem(FIndex); }
    bool MoveNext() { return ++FIndex < FSource->GetCount(); }

private:
    int FIndex = -1;
    const IXMPPropertyCollection* FSource;
};

inline TXMPPropertyEnumerator IXMPPropertyCollection::GetEnumerator() const {
    return TXMPPropertyEnumerator(*this);
}
inline TEnumeratorIterator<TXMPPropertyEnumerator> IXMPPropertyCollection::begin() const {
    return TEnumeratorIterator<TXMPPropertyEnumerator>(GetEnumerator());
}

// Every change reaches the packet (its OnChange, and its cached text is
// dropped). Reads never change anything.
class TXMPProperty final : public IXMPPropertyCollection {
public:
    // Made by TXMPSchema and by a parent property; use their Add operations.
    TXMPProperty(TXMPSchema& schema, TXMPProperty* parentProperty);
    ~TXMPProperty() override;
    TXMPProperty(const TXMPProperty&) = delete;
    TXMPProperty& operator=(const TXMPProperty&) = delete;

    // Every kind but xpSimple has sub-properties; structures and alternative
    // arrays name them (alternative items by their language).
    static bool SupportsSubProperties(TXMPPropertyKind kind) {
        return kind != TXMPPropertyKind::xpSimple;
    }
    static bool HasNamedSubProperties(TXMPPropertyKind kind) {
        return kind == TXMPPropertyKind::xpStructure || kind == TXMPPropertyKind::xpAltArray;
    }
    bool SupportsSubProperties() const { return SupportsSubProperties(FKind); }
    bool HasNamedSubProperties() const { return HasNamedSubProperties(FKind); }

    TXMPPropertyKind GetKind() const { return FKind; }
    // To xpStructure or xpAltArray: unnamed sub-properties are named
    // "SubProp<index>"; to a bag or seq: names are cleared; to xpSimple: the
    // sub-properties are deleted.
    void SetKind(TXMPPropertyKind value);
    // The local name (no prefix); empty for bag and seq items, the language
    // (e.g. "x-default") for alternative items.
    const std::string& GetName() const { return FName; }
    // EInvalidXMPOperation "Sub-properties must be named" for an empty name
    // where one is needed (anything but a bag or seq item).
    void SetName(std::string_view value);
    // Changing it gives the property a namespace of its own (ParentNamespace
    // false) and passes it on to the sub-properties that follow their parent.
    TXMPNamespaceInfo& GetNamespaceInfo() { return FNamespaceInfo; }
    const TXMPNamespaceInfo& GetNamespaceInfo() const { return FNamespaceInfo; }
    // True while the property uses the namespace of its parent property, or of
    // its schema at the top level. Setting it true copies that namespace again.
    bool GetParentNamespace() const { return FParentNamespace; }
    void SetParentNamespace(bool value);
    TXMPProperty* GetParentProperty() const { return FParentProperty; }
    TXMPSchema& GetSchema() const { return FSchema; }
    // An item of an alternative, bag or seq array.
    bool IsArrayItem() const;

    // The stored text of a simple property (empty for the other kinds).
    const std::string& GetValue() const { return FValue; }

    int GetSubPropertyCount() const { return static_cast<int>(FSubProperties.size()); }
    // Negative counts count as 0. EInvalidXMPOperation "Property type does not
    // support sub-properties" for a simple property; shrinking deletes from the
    // end, growing appends simple ones (named "SubProp<index>" where names are
    // needed).
    void SetSubPropertyCount(int value);
    // Both constnesses, so that GetSubProperty(0) is never taken for a name.
    TXMPProperty& GetSubProperty(int index) { return GetItem(index); }
    TXMPProperty& GetSubProperty(int index) const { return GetItem(index); }
    // The last sub-property of that name, added when there is none.
    TXMPProperty& GetSubProperty(std::string_view name);
    // Appends a simple sub-property in this property's namespace. Raises
    // EInvalidXMPOperation "Property type does not support sub-properties" for a
    // simple property and "Sub-properties must be named" for an empty name in a
    // structure or alternative array; the name is dropped for bag and seq items.
    TXMPProperty& AddSubProperty(std::string_view name);
    // The last sub-property whose name equals `name` exactly.
    bool FindSubProperty(std::string_view name, TXMPProperty*& property) const;
    TXMPProperty* FindSubProperty(std::string_view name) const;
    // Deletes the first sub-property of that name; false when there is none.
    bool RemoveSubProperty(std::string_view name);

    // Simple: the value, or the default when it is empty. Alternative array:
    // the "x-default" item's value (the default when there is none). Bag or
    // seq: the default when empty, the one item's value, or the items' values
    // joined with "," (no spaces). Structure: the default.
    std::string ReadValue(const std::string& defaultValue = {}) const;
    std::string ReadValue(const char* defaultValue) const {
        return ReadValue(std::string(defaultValue));
    }
    // Decimal integer text, else the default.
    std::int32_t ReadValue(std::int32_t defaultValue) const;
    // "True"/"False" in any case, or "1"/"0", else the default.
    bool ReadValue(bool defaultValue) const;

    // Simple: stored. Structure: EInvalidXMPOperation "Cannot assign a single
    // value to a structure property". Alternative array: into the "x-default"
    // item (added when missing). Bag or seq: split at every "," and ";" into
    // items (untrimmed; nothing after a final separator; see SplitXMPListText).
    void WriteValue(std::string_view newValue);
    void WriteValue(const char* newValue) { WriteValue(std::string_view(newValue)); }
    void WriteValue(const std::string& newValue) { WriteValue(std::string_view(newValue)); }
    void WriteValue(std::int32_t newValue);
    void WriteValue(bool newValue); // "True" or "False"

    // Updates a field under the packet's write policy: xwRemove or an empty
    // value removes it; a missing field is left missing under
    // xwUpdateIfExists and added under xwAlwaysUpdate (a simple, bag or seq
    // property first becoming a structure). Then the field's kind is set and
    // the value written.
    void UpdateSubProperty(std::string_view subPropName, TXMPPropertyKind subPropKind,
                           std::string_view newValue);
    void UpdateSubProperty(std::string_view subPropName, std::string_view newValue);
    void UpdateSubProperty(std::string_view subPropName, const char* newValue) {
        UpdateSubProperty(subPropName, std::string_view(newValue));
    }
    void UpdateSubProperty(std::string_view subPropName, const std::string& newValue) {
        UpdateSubProperty(subPropName, std::string_view(newValue));
    }
    void UpdateSubProperty(std::string_view subPropName, std::int32_t newValue);
    void UpdateSubProperty(std::string_view subPropName, bool newValue);

    // IXMPPropertyCollection: the sub-properties.
    TXMPProperty& GetItem(int index) const override;
    int GetCount() const override { return GetSubPropertyCount(); }

private:
    friend class TXMPSchema;
    friend class TXMPTreeBuilder;

    TXMPProperty& AppendSubProperty();
    void Changed();
    void ObserveNamespace();
    void NamespaceChanged();
    // Copies `source` without running this property's own observer.
    void CopyNamespace(const TXMPNamespaceInfo& source);
    void PassNamespaceDown();
    const TXMPNamespaceInfo& ParentNamespaceInfo() const;
    bool NeedsName() const;

    TXMPPropertyKind FKind = TXMPPropertyKind::xpSimple;
    std::string FName;
    TXMPNamespaceInfo FNamespaceInfo;
    bool FParentNamespace = true;
    bool FCopyingNamespace = false;
    TXMPProperty* FParentProperty;
    TXMPSchema& FSchema;
    std::vector<std::unique_ptr<TXMPProperty>> FSubProperties;
    std::string FValue;
};

} // namespace Kestrix::Exif
