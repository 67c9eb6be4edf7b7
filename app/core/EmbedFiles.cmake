# Writes a C++ source that holds the desktop entry's text and the program's
# icon, so that the core can install them for the user without reading files
# beside the program. The packaging installs the same two files system-wide.
#   -DENTRY=... -DICON=... -DOUTPUT=...
file(READ ${ENTRY} entry_text)
file(READ ${ICON} icon_hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," icon_bytes "${icon_hex}")
string(REGEX REPLACE "(([^,]*,){16})" "\\1\n    " icon_bytes "${icon_bytes}")
file(WRITE ${OUTPUT}.new
"// Generated from ${ENTRY} and ${ICON}; do not edit.
#include \"pictavo/core/DesktopFiles.h\"

namespace Pictavo::Core {

namespace {
constexpr std::uint8_t IconBytes[] = {
    ${icon_bytes}
};
} // namespace

std::string_view DesktopEntryTemplate() {
    return R\"pictavo(${entry_text})pictavo\";
}

std::span<const std::uint8_t> ProgramIconPng() {
    return IconBytes;
}

} // namespace Pictavo::Core
")
# Unchanged inputs leave the source's time alone, so nothing rebuilds.
execute_process(COMMAND ${CMAKE_COMMAND} -E copy_if_different ${OUTPUT}.new ${OUTPUT})
file(REMOVE ${OUTPUT}.new)
