// The desktop entry and the icon of the desktop program, built into the core
// from the files the packaging installs (packaging/pictavo.desktop and the
// program's icon), so that a user's registration installs the same ones.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace Pictavo::Core {

// The text of the desktop entry as the packaging installs it.
std::string_view DesktopEntryTemplate();
// The 128 x 128 PNG icon.
std::span<const std::uint8_t> ProgramIconPng();

} // namespace Pictavo::Core
