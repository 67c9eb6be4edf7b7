// The field names get and set accept as people type them: in any case, with
// an "IPTC:" or "EXIF:" group in front, or as the tag names exiftool gives the
// same fields (City, Keywords, Caption-Abstract, By-line, ...).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Pictavo::Cli {

// The field name `name` stands for. A name that matches no field raises
// EUsageError naming the closest known names, and saying so when a list
// field was named with "IPTC" in place of its "SDA".
std::string LookUpFieldName(std::string_view name);

// Every field name in the order ListFieldNames gives them, without the
// container's own flags (IPTCEmpty, IPTCUTF8Encoded, ...).
std::vector<std::string> ValueFieldNames();

// What `get --help` says of a field: its kind, the form of its value and the
// most bytes the IPTC standard allows ("text, at most 32 bytes").
std::string DescribeField(const std::string& fieldName);

} // namespace Pictavo::Cli
