// The names of the field table's rows. Three rows describe the file itself;
// every other row is a listed property, named by a prefix that says which
// container holds it and how, followed by the container's property name:
//   "IPTC" + a text property of the IPTC container ("IPTCCity"),
//   "SDA"  + a list property of the IPTC container ("SDAKeywords"),
//   "DTTV" + an IPTC date property (listed, but never shown: no row),
//   anything else: the whole name is a text property of the EXIF container.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace Pictavo::Core {

inline constexpr std::string_view FullFileNameRow = "FullFileName";
inline constexpr std::string_view FileNameRow = "FileName";
inline constexpr std::string_view FilePathRow = "FilePath";

enum class TFieldSource { fsExif, fsIPTC, fsHidden };
enum class TFieldShape { shText, shList };

// Where a field name leads: the container, the property's name there and
// whether the row shows it as text or as a list joined into text.
struct TFieldRoute {
    TFieldSource Source = TFieldSource::fsExif;
    TFieldShape Shape = TFieldShape::shText;
    std::string PropertyName;
};

// The prefixes are compared case-sensitively, as the rows' names are.
TFieldRoute RouteFieldName(std::string_view fieldName);

// The 75 listed property names, in the order their rows are created.
std::span<const std::string_view> ListedFieldNames();

// True for the three file rows; names are compared exactly.
bool IsFileRowName(std::string_view name);
// True for a listed name that has a row (every listed name but the hidden ones).
bool IsShownFieldName(std::string_view name);

} // namespace Pictavo::Core
