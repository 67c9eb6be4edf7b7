// The update operations through which callers (the EXIF properties above all)
// keep XMP in step with their own values under the packet's write policy.
#include "XMPListText.h"
#include "kestrix/platform/Exceptions.h"
#include "kestrix/platform/Messages.h"
#include "kestrix/xmp/XMPDateTime.h"
#include "kestrix/xmp/XMPPacket.h"

#include <algorithm>

namespace Kestrix::Exif {

namespace {

// xsUnknown has no URI to find or make a schema under, so each public update and removal refuses
// it.
void CheckKnown(TXMPKnownNamespace schemaKind) {
    if (schemaKind == TXMPNamespace::xsUnknown) {
        throw EArgumentException(Consts::SUnknownXMPNamespace);
    }
}

// Trailing blanks and control characters (everything up to the space) go.
std::string_view TrimRight(std::string_view text) {
    // Compared as unsigned so bytes from 0x80 up are kept: "abc \t\r" becomes "abc".
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') {
        text.remove_suffix(1);
    }
    return text;
}

bool IsLowerASCII(char c) {
    return c >= 'a' && c <= 'z';
}

// ASCII only: "ImageWidth" becomes "imagewidth".
std::string LowerASCII(std::string_view text) {
    std::string result(text);
    std::ranges::transform(result, result.begin(), [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return result;
}

// Items become plain texts, also where the array held structures.
template <typename TItems> void WriteItems(TXMPProperty& array, const TItems& items) {
    // The array is sized to the items first, then each item is overwritten in order.
    array.SetSubPropertyCount(static_cast<int>(items.size()));
    for (std::size_t i = 0; i < items.size(); ++i) {
        TXMPProperty& item = array.GetSubProperty(static_cast<int>(i));
        // Resetting each item to simple turns former structure items into plain texts.
        item.SetKind(TXMPPropertyKind::xpSimple);
        item.WriteValue(std::string_view(items[i]));
    }
}

void WriteText(TXMPProperty& property, std::string_view value, std::string_view listSeparators) {
    switch (property.GetKind()) {
    case TXMPPropertyKind::xpBagArray:
    case TXMPPropertyKind::xpSeqArray:
        // Split at any separator character: "a;b" with ";" gives two items, and with no separators
        // the whole text is one item.
        WriteItems(property, SplitXMPListText(value, listSeparators));
        return;
    case TXMPPropertyKind::xpAltArray: {
        // Only the x-default item is written here; other items are not touched.
        TXMPProperty& item = property.GetSubProperty(std::string_view("x-default"));
        item.SetKind(TXMPPropertyKind::xpSimple);
        item.WriteValue(value);
        return;
    }
    case TXMPPropertyKind::xpSimple:
    case TXMPPropertyKind::xpStructure:
        property.WriteValue(value);
        return;
    }
}

} // namespace

TXMPProperty* TXMPPacket::PropertyToUpdate(TXMPKnownNamespace schemaKind, std::string_view propName,
                                           TXMPWritePolicy policy) {
    // Under xwUpdateIfExists nothing is created: a missing schema or property gives null, which
    // callers take as nothing to do. The other policies that reach here make both as needed.
    if (policy == TXMPWritePolicy::xwUpdateIfExists) {
        TXMPSchema* schema = FindSchema(schemaKind);
        return schema != nullptr ? schema->FindProperty(propName) : nullptr;
    }
    return &FindOrAddSchema(schemaKind).FindOrAddProperty(propName);
}

void TXMPPacket::UpdatePropertyUnder(TXMPWritePolicy policy, TXMPKnownNamespace schemaKind,
                                     std::string_view propName, TXMPPropertyKind propKind,
                                     std::string_view newValue, std::string_view listSeparators) {
    // Emptiness is tested before trimming: a value of blanks keeps the
    // property, with an empty value.
    if (policy == TXMPWritePolicy::xwRemove || newValue.empty()) {
        // An empty value removes the property even under xwUpdateIfExists.
        RemoveProperty(schemaKind, propName);
        return;
    }
    TXMPProperty* property = PropertyToUpdate(schemaKind, propName, policy);
    if (property == nullptr) {
        return;
    }
    if (property->GetKind() != propKind) {
        // Fields or items of the old kind would turn into nonsense (languages
        // named SubProp0, ...), so the property starts afresh.
        property->SetKind(TXMPPropertyKind::xpSimple);
        property->SetKind(propKind);
    }
    WriteText(*property, TrimRight(newValue), listSeparators);
}

void TXMPPacket::UpdateProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                                TXMPPropertyKind propKind, std::string_view newValue,
                                std::string_view listSeparators) {
    CheckKnown(schemaKind);
    UpdatePropertyUnder(FUpdatePolicy, schemaKind, propName, propKind, newValue, listSeparators);
    // Some writers name TIFF properties in lowercase; such a twin is kept in
    // step but never made.
    if (schemaKind == TXMPNamespace::xsTIFF && propKind == TXMPPropertyKind::xpSimple &&
        !propName.empty() && !IsLowerASCII(propName.front())) {
        // xwAlwaysUpdate becomes xwUpdateIfExists, so a missing twin is not created; xwRemove
        // passes through and removes the twin, and other policies stay as they are.
        const TXMPWritePolicy policy = FUpdatePolicy == TXMPWritePolicy::xwAlwaysUpdate
                                           ? TXMPWritePolicy::xwUpdateIfExists
                                           : FUpdatePolicy;
        // The untrimmed newValue is passed, so the twin follows the same remove-on-empty and
        // trimming rules.
        UpdatePropertyUnder(policy, schemaKind, LowerASCII(propName), propKind, newValue,
                            listSeparators);
    }
}

void TXMPPacket::UpdateProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                                std::string_view newValue) {
    UpdateProperty(schemaKind, propName, TXMPPropertyKind::xpSimple, newValue);
}

void TXMPPacket::UpdateProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                                std::int32_t newValue) {
    // Written as decimal text, so -5 becomes "-5"; that text is never empty, so only xwRemove
    // removes it.
    UpdateProperty(schemaKind, propName, std::string_view(std::to_string(newValue)));
}

void TXMPPacket::UpdateArrayProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                                     TXMPPropertyKind arrayKind,
                                     std::span<const std::string> newValues) {
    CheckKnown(schemaKind);
    // An empty list removes the property, as an empty text does.
    if (FUpdatePolicy == TXMPWritePolicy::xwRemove || newValues.empty()) {
        RemoveProperty(schemaKind, propName);
        return;
    }
    TXMPProperty* property = PropertyToUpdate(schemaKind, propName, FUpdatePolicy);
    if (property == nullptr) {
        return;
    }
    // Structures and alt arrays are replaced by a new property; simple, bag and seq ones are only
    // given the array kind.
    if (property->GetKind() == TXMPPropertyKind::xpStructure ||
        property->GetKind() == TXMPPropertyKind::xpAltArray) {
        TXMPSchema& schema = property->GetSchema();
        schema.RemoveProperty(propName);
        // The pointer is taken again from AddProperty after the removal.
        property = &schema.AddProperty(propName);
    }
    // Bag or seq, as the caller chose, so an existing seq given as a bag changes kind here.
    property->SetKind(arrayKind);
    WriteItems(*property, newValues);
}

void TXMPPacket::UpdateBagProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                                   std::span<const std::string> newValues) {
    UpdateArrayProperty(schemaKind, propName, TXMPPropertyKind::xpBagArray, newValues);
}

void TXMPPacket::UpdateBagProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                                   std::string_view newValueList, std::string_view listSeparators) {
    UpdateProperty(schemaKind, propName, TXMPPropertyKind::xpBagArray, newValueList,
                   listSeparators);
}

void TXMPPacket::UpdateSeqProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                                   std::span<const std::string> newValues) {
    UpdateArrayProperty(schemaKind, propName, TXMPPropertyKind::xpSeqArray, newValues);
}

void TXMPPacket::UpdateSeqProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                                   std::string_view newValueList, std::string_view listSeparators) {
    UpdateProperty(schemaKind, propName, TXMPPropertyKind::xpSeqArray, newValueList,
                   listSeparators);
}

void TXMPPacket::UpdateDateTimeProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                                        TDateTimeTagValue newValue, bool applyLocalBias) {
    CheckKnown(schemaKind);
    std::optional<int> offset;
    // The local offset is looked up only for a value that will be written; without applyLocalBias
    // the text carries no zone.
    if (applyLocalBias && !newValue.MissingOrInvalid()) {
        offset = LocalUTCOffsetMinutesAt(newValue.FValue);
    }
    // A missing or invalid value, or one FormatXMPDateTime refuses (decoded year 0), gives empty
    // text, which UpdateProperty turns into removal.
    const std::optional<std::string> text =
        newValue.MissingOrInvalid() ? std::nullopt : FormatXMPDateTime(newValue.FValue, offset);
    UpdateProperty(schemaKind, propName, std::string_view(text.value_or(std::string())));
}

void TXMPPacket::UpdateDateTimeProperty(TXMPKnownNamespace schemaKind, std::string_view propName,
                                        TDateTimeTagValue newValue,
                                        std::chrono::minutes utcOffset) {
    CheckKnown(schemaKind);
    // A full day or more throws. Anything shorter is at most 1439 minutes and within
    // FormatXMPDateTime's limit, so the formatter then gives no text only for a value it cannot
    // decode.
    if (std::chrono::abs(utcOffset) >= std::chrono::hours(24)) {
        throw EArgumentException(Consts::SUTCOffsetOutOfRange);
    }
    std::optional<std::string> text;
    if (!newValue.MissingOrInvalid()) {
        text = FormatXMPDateTime(newValue.FValue, static_cast<int>(utcOffset.count()));
    }
    UpdateProperty(schemaKind, propName, std::string_view(text.value_or(std::string())));
}

void TXMPPacket::RemoveProperty(TXMPKnownNamespace schemaKind, std::string_view propName) {
    // A single name goes through the list form.
    RemoveProperties(schemaKind, {propName});
}

void TXMPPacket::RemoveProperties(TXMPKnownNamespace schemaKind,
                                  std::span<const std::string_view> propNames) {
    CheckKnown(schemaKind);
    // A missing schema means nothing to remove, and none is created.
    if (TXMPSchema* schema = FindSchema(schemaKind)) {
        schema->RemoveProperties(propNames);
    }
}

} // namespace Kestrix::Exif
