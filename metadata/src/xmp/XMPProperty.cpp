/*
 * A property node in an XMP schema tree: a simple value, a structure of named fields, or an Alt,
 * Bag or Seq array of items. Each sub-property is owned by its parent through unique pointers, and
 * all of them share the parent's schema. Each node carries its own namespace info, which can
 * follow the parent's: a change set on the info directly detaches it, while copies pushed down
 * from a parent are marked so they do not. Typed reads and writes go through the string value, and
 * arrays map it to an "x-default" item or a comma-joined list. Mutations end in Changed, which
 * forwards to the schema and from there to the owning packet.
 */
#include "kestrix/xmp/XMPProperty.h"

#include "XMPListText.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Messages.h"
#include "kestrix/platform/Text.h"
#include "kestrix/xmp/XMPErrors.h"
#include "kestrix/xmp/XMPPacket.h"
#include "kestrix/xmp/XMPSchema.h"

#include <algorithm>

namespace Kestrix::Exif {

namespace {

// Gives an unnamed sub-property a name from its position, so index 2 gives "SubProp2".
std::string SubPropName(std::size_t index) {
    return "SubProp" + std::to_string(index);
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    return LowerCase(a) == LowerCase(b);
}

} // namespace

// Starts from a copy of the parent property's namespace info, or the schema's for a top-level
// property. The callback then routes every later change to that info into NamespaceChanged.
TXMPProperty::TXMPProperty(TXMPSchema& schema, TXMPProperty* parentProperty)
    : FNamespaceInfo(parentProperty != nullptr ? parentProperty->FNamespaceInfo
                                               : schema.GetNamespaceInfo()),
      FParentProperty(parentProperty), FSchema(schema) {
    FNamespaceInfo.SetOnChange([this](TXMPNamespaceInfo&) { NamespaceChanged(); });
}

TXMPProperty::~TXMPProperty() = default;

void TXMPProperty::SetKind(TXMPPropertyKind value) {
    if (value == FKind) {
        return;
    }
    // Going to a kind with named sub-properties gives each unnamed one its positional name (an
    // unnamed third item becomes "SubProp2"), and named ones keep theirs. Going to another kind
    // that holds sub-properties clears all names. Any other kind drops the sub-properties
    // entirely.
    if (HasNamedSubProperties(value)) {
        for (std::size_t i = 0; i < FSubProperties.size(); ++i) {
            if (FSubProperties[i]->FName.empty()) {
                FSubProperties[i]->FName = SubPropName(i);
            }
        }
    } else if (SupportsSubProperties(value)) {
        for (const auto& sub : FSubProperties) {
            sub->FName.clear();
        }
    } else {
        FSubProperties.clear();
    }
    FKind = value;
    Changed();
}

// A top-level property always needs a name; a sub-property needs one only when its parent's kind
// names its sub-properties.
bool TXMPProperty::NeedsName() const {
    return FParentProperty == nullptr || FParentProperty->HasNamedSubProperties();
}

void TXMPProperty::SetName(std::string_view value) {
    if (value == FName) {
        return;
    }
    if (value.empty() && NeedsName()) {
        throw EInvalidXMPOperation(Consts::SSubPropertiesMustBeNamed);
    }
    FName = value;
    Changed();
}

const TXMPNamespaceInfo& TXMPProperty::ParentNamespaceInfo() const {
    return FParentProperty != nullptr ? FParentProperty->FNamespaceInfo
                                      : FSchema.GetNamespaceInfo();
}

void TXMPProperty::SetParentNamespace(bool value) {
    if (!value) {
        if (FParentNamespace) {
            FParentNamespace = false;
            Changed();
        }
        return;
    }
    // changed is computed before the flag and namespace are overwritten, so Changed fires only
    // when the property did not already follow its parent or held a different namespace. The copy
    // and push-down still run in either case, so followers below are brought in line.
    const bool changed = !FParentNamespace || !FNamespaceInfo.SameAs(ParentNamespaceInfo());
    FParentNamespace = true;
    CopyNamespace(ParentNamespaceInfo());
    PassNamespaceDown();
    if (changed) {
        Changed();
    }
}

void TXMPProperty::CopyNamespace(const TXMPNamespaceInfo& source) {
    // The flag makes NamespaceChanged ignore any signal from this assignment, so a copy taken from
    // the parent does not detach the property from it.
    FCopyingNamespace = true;
    FNamespaceInfo.Assign(source);
    FCopyingNamespace = false;
}

// Recurses only through sub-properties that follow their parent; one with a namespace of its own
// stops the descent for its whole subtree.
void TXMPProperty::PassNamespaceDown() {
    for (const auto& sub : FSubProperties) {
        if (sub->FParentNamespace) {
            sub->CopyNamespace(FNamespaceInfo);
            sub->PassNamespaceDown();
        }
    }
}

// A namespace set from outside makes the property's namespace its own.
void TXMPProperty::NamespaceChanged() {
    // Copies made by CopyNamespace return here without touching the follow flag or signalling.
    if (FCopyingNamespace) {
        return;
    }
    FParentNamespace = false;
    PassNamespaceDown();
    Changed();
}

// True for items of Alt, Bag and Seq arrays, that is, any parent kind other than simple or
// structure; top-level properties and fields of a structure are not items.
bool TXMPProperty::IsArrayItem() const {
    return FParentProperty != nullptr && FParentProperty->FKind != TXMPPropertyKind::xpSimple &&
           FParentProperty->FKind != TXMPPropertyKind::xpStructure;
}

TXMPProperty& TXMPProperty::GetItem(int index) const {
    // Throws EListError for any index outside 0 to count - 1.
    if (index < 0 || index >= GetSubPropertyCount()) {
        throw EListError(index);
    }
    return *FSubProperties[static_cast<std::size_t>(index)];
}

TXMPProperty& TXMPProperty::AppendSubProperty() {
    // Creates the node under this one without naming it or signalling a change; callers do both as
    // they need.
    FSubProperties.push_back(std::make_unique<TXMPProperty>(FSchema, this));
    return *FSubProperties.back();
}

void TXMPProperty::SetSubPropertyCount(int value) {
    // A negative count is treated as zero. Equal counts return before the support check, so
    // clearing an empty simple property does not throw.
    const auto count = static_cast<std::size_t>(std::max(value, 0));
    if (count == FSubProperties.size()) {
        return;
    }
    if (!SupportsSubProperties()) {
        throw EInvalidXMPOperation(Consts::SSubPropertiesNotSupported);
    }
    if (count < FSubProperties.size()) {
        // Shrinking drops the trailing sub-properties. Growing appends new ones, named by position
        // when this kind names sub-properties, so going from 1 to 3 adds "SubProp1" and
        // "SubProp2".
        FSubProperties.resize(count);
    } else {
        while (FSubProperties.size() < count) {
            const std::size_t index = FSubProperties.size();
            TXMPProperty& sub = AppendSubProperty();
            if (HasNamedSubProperties()) {
                sub.FName = SubPropName(index);
            }
        }
    }
    Changed();
}

TXMPProperty& TXMPProperty::GetSubProperty(std::string_view name) {
    if (TXMPProperty* found = FindSubProperty(name)) {
        return *found;
    }
    return AddSubProperty(name);
}

TXMPProperty& TXMPProperty::AddSubProperty(std::string_view name) {
    if (!SupportsSubProperties()) {
        throw EInvalidXMPOperation(Consts::SSubPropertiesNotSupported);
    }
    if (HasNamedSubProperties() && name.empty()) {
        throw EInvalidXMPOperation(Consts::SSubPropertiesMustBeNamed);
    }
    TXMPProperty& sub = AppendSubProperty();
    if (HasNamedSubProperties()) {
        sub.FName = name;
    }
    Changed();
    return sub;
}

bool TXMPProperty::FindSubProperty(std::string_view name, TXMPProperty*& property) const {
    property = FindSubProperty(name);
    return property != nullptr;
}

TXMPProperty* TXMPProperty::FindSubProperty(std::string_view name) const {
    // Searches from the back, so with duplicate names the last one is returned, while
    // RemoveSubProperty below removes the first.
    const auto found = std::find_if(FSubProperties.rbegin(), FSubProperties.rend(),
                                    [name](const auto& sub) { return sub->FName == name; });
    return found == FSubProperties.rend() ? nullptr : found->get();
}

bool TXMPProperty::RemoveSubProperty(std::string_view name) {
    const auto found = std::find_if(FSubProperties.begin(), FSubProperties.end(),
                                    [name](const auto& sub) { return sub->FName == name; });
    if (found == FSubProperties.end()) {
        return false;
    }
    FSubProperties.erase(found);
    Changed();
    return true;
}

std::string TXMPProperty::ReadValue(const std::string& defaultValue) const {
    switch (FKind) {
    case TXMPPropertyKind::xpSimple:
        // An empty value reads as the default.
        return FValue.empty() ? defaultValue : FValue;
    case TXMPPropertyKind::xpAltArray:
        // Looked up, never added: reading leaves the packet as it was.
        if (const TXMPProperty* item = FindSubProperty("x-default")) {
            return item->ReadValue(defaultValue);
        }
        return defaultValue;
    case TXMPPropertyKind::xpBagArray:
    case TXMPPropertyKind::xpSeqArray: {
        if (FSubProperties.empty()) {
            return defaultValue;
        }
        // A single item passes the default down. With two or more, each item is read with an empty
        // default and the results are joined with commas, so items "a", "" and "b" give "a,,b".
        if (FSubProperties.size() == 1) {
            return FSubProperties.front()->ReadValue(defaultValue);
        }
        std::string joined;
        for (const auto& item : FSubProperties) {
            if (&item != &FSubProperties.front()) {
                joined += ',';
            }
            joined += item->ReadValue();
        }
        return joined;
    }
    // A structure has no single value and reads as the default.
    case TXMPPropertyKind::xpStructure:
        break;
    }
    return defaultValue;
}

std::int32_t TXMPProperty::ReadValue(std::int32_t defaultValue) const {
    // Text that TryStrToInt cannot convert, an empty value included, yields the default.
    return TryStrToInt(ReadValue()).value_or(defaultValue);
}

bool TXMPProperty::ReadValue(bool defaultValue) const {
    const std::string text = ReadValue();
    // Accepts "true" and "false" in any letter case, plus "1" and "0"; anything else, such as
    // "yes", gives the default.
    if (EqualsIgnoringCase(text, "True")) {
        return true;
    }
    if (EqualsIgnoringCase(text, "False")) {
        return false;
    }
    if (text == "1") {
        return true;
    }
    if (text == "0") {
        return false;
    }
    return defaultValue;
}

void TXMPProperty::WriteValue(std::string_view newValue) {
    switch (FKind) {
    case TXMPPropertyKind::xpSimple:
        if (newValue != FValue) {
            FValue = newValue;
            Changed();
        }
        return;
    case TXMPPropertyKind::xpStructure:
        throw EInvalidXMPOperation(Consts::SCannotWriteSingleValueToStructureProperty);
    case TXMPPropertyKind::xpAltArray:
        // Unlike reading, GetSubProperty creates the "x-default" item when it is missing.
        GetSubProperty("x-default").WriteValue(newValue);
        return;
    case TXMPPropertyKind::xpBagArray:
    case TXMPPropertyKind::xpSeqArray: {
        // Splits the text on XMPListSeparators and sets the item count to the number of parts,
        // dropping or adding items. Each item then gets its part in order.
        const std::vector<std::string_view> parts = SplitXMPListText(newValue, XMPListSeparators);
        SetSubPropertyCount(static_cast<int>(parts.size()));
        for (std::size_t i = 0; i < parts.size(); ++i) {
            FSubProperties[i]->WriteValue(parts[i]);
        }
        return;
    }
    }
}

void TXMPProperty::WriteValue(std::int32_t newValue) {
    WriteValue(std::to_string(newValue));
}

void TXMPProperty::WriteValue(bool newValue) {
    // "True" and "False" are the forms ReadValue(bool) matches.
    WriteValue(newValue ? "True" : "False");
}

void TXMPProperty::UpdateSubProperty(std::string_view subPropName, TXMPPropertyKind subPropKind,
                                     std::string_view newValue) {
    // The packet's update policy decides. xwRemove or an empty value removes the named
    // sub-property. xwUpdateIfExists changes only one that already exists. Any other policy adds a
    // missing one.
    const TXMPWritePolicy policy = FSchema.GetOwner().GetUpdatePolicy();
    if (policy == TXMPWritePolicy::xwRemove || newValue.empty()) {
        RemoveSubProperty(subPropName);
        return;
    }
    TXMPProperty* sub = FindSubProperty(subPropName);
    if (sub == nullptr) {
        if (policy == TXMPWritePolicy::xwUpdateIfExists) {
            return;
        }
        // A named field needs a structure or an Alt array. Any other kind is switched to a
        // structure first, which through SetKind may rename or drop existing sub-properties.
        if (FKind != TXMPPropertyKind::xpStructure && FKind != TXMPPropertyKind::xpAltArray) {
            SetKind(TXMPPropertyKind::xpStructure);
        }
        sub = &AddSubProperty(subPropName);
    }
    // The kind is set before the value so that WriteValue takes the path for that kind, for
    // example splitting list text for a Bag.
    sub->SetKind(subPropKind);
    sub->WriteValue(newValue);
}

void TXMPProperty::UpdateSubProperty(std::string_view subPropName, std::string_view newValue) {
    UpdateSubProperty(subPropName, TXMPPropertyKind::xpSimple, newValue);
}

void TXMPProperty::UpdateSubProperty(std::string_view subPropName, std::int32_t newValue) {
    UpdateSubProperty(subPropName, std::string_view(std::to_string(newValue)));
}

void TXMPProperty::UpdateSubProperty(std::string_view subPropName, bool newValue) {
    UpdateSubProperty(subPropName, std::string_view(newValue ? "True" : "False"));
}

void TXMPProperty::Changed() {
    // The property never signals a change by itself; the schema decides whether to pass it on.
    FSchema.Changed();
}

} // namespace Kestrix::Exif
