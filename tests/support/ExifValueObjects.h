// Helpers for the tests of the EXIF container's value objects: raw tags put
// into a container, and the XMP properties its mirrors write.
#pragma once

#include "kestrix/exif/ExifData.h"

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace Kestrix::Exif::Testing {

// A tag of the given type holding the values (host byte order).
template <typename T>
void PutTag(TExifData& data, TExifSectionKind kind, TTiffTagID id, TTiffDataType type,
            std::initializer_list<T> values) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(T));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    const auto count = static_cast<std::int32_t>(bytes.size()) / TiffElementSize(type);
    data.GetSection(kind).AddOrUpdate(id, type, count, bytes.data());
}

// The bytes as they are, counted in elements of `type`.
inline void PutBytes(TExifData& data, TExifSectionKind kind, TTiffTagID id, TTiffDataType type,
                     std::string_view bytes) {
    const auto count = static_cast<std::int32_t>(bytes.size()) / TiffElementSize(type);
    data.GetSection(kind).AddOrUpdate(id, type, count, bytes.data());
}

inline void PutRationals(TExifData& data, TExifSectionKind kind, TTiffTagID id,
                         std::initializer_list<TTiffLongWordFraction> values,
                         TTiffDataType type = TTiffDataType::tdRational) {
    std::vector<std::uint8_t> bytes(values.size() * sizeof(TTiffLongWordFraction));
    std::memcpy(bytes.data(), values.begin(), bytes.size());
    data.GetSection(kind).AddOrUpdate(id, type, static_cast<std::int32_t>(values.size()),
                                      bytes.data());
}

// The tag's bytes as text (for character data) or null when it is missing.
inline std::string BytesOfTag(TExifData& data, TExifSectionKind kind, TTiffTagID id) {
    const TExifTag* const tag = data.GetSection(kind).Find(id);
    if (tag == nullptr) {
        return "(missing)";
    }
    return {reinterpret_cast<const char*>(tag->GetBytes().data()), tag->GetBytes().size()};
}

inline std::vector<TTiffLongWordFraction> RationalsOf(const TExifTag& tag) {
    std::vector<TTiffLongWordFraction> values(static_cast<std::size_t>(tag.GetElementCount()));
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = tag.ReadFraction(static_cast<std::int32_t>(i), {});
    }
    return values;
}

// The property of the packet, or null.
inline TXMPProperty* XMPPropertyOf(TExifData& data, TXMPNamespace schemaKind,
                                   std::string_view name) {
    TXMPSchema* const schema = data.GetXMPPacket().FindSchema(schemaKind);
    return schema != nullptr ? schema->FindProperty(name) : nullptr;
}

// The property's value ("(missing)" when absent); structures as
// "Field=value;..." in field order.
inline std::string XMPValueOf(TExifData& data, TXMPNamespace schemaKind, std::string_view name) {
    const TXMPProperty* const property = XMPPropertyOf(data, schemaKind, name);
    if (property == nullptr) {
        return "(missing)";
    }
    if (property->GetKind() != TXMPPropertyKind::xpStructure) {
        return property->ReadValue();
    }
    std::string text;
    for (const TXMPProperty& field : *property) {
        text += field.GetName() + "=" + field.ReadValue() + ";";
    }
    return text;
}

} // namespace Kestrix::Exif::Testing
