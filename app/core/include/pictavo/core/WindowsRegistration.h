// The registration's layout in the Windows registry: the file-type keys the
// Windows build writes below the user's classes key (HKEY_CURRENT_USER, then
// Software, then Classes), which Explorer sees merged into HKEY_CLASSES_ROOT
// and which needs no administrator; each value is the key's default string.
#pragma once

#include <span>
#include <string>
#include <vector>

namespace Pictavo::Core {

// The program identifier the extensions point at.
inline constexpr const char* WindowsProgramId = "Pictavo";

struct TRegistryValue {
    std::string Key; // below the classes root, '\' between its parts
    std::string Value;

    bool operator==(const TRegistryValue&) const = default;
};

// What registering the extensions writes, in order: each extension's key
// (lower case, with its dot) pointing at the program identifier, then the
// identifier's description, icon, Open verb and command line. Raises
// EUnknownImageType before anything for an extension of no image type.
std::vector<TRegistryValue> WindowsRegistryLayout(const std::string& executablePath,
                                                  std::span<const std::string> extensions);

// The extension keys whose default value giving the extensions back clears,
// each only while it still names the program identifier. The identifier's
// own keys go when no extension names it any more.
std::vector<std::string> WindowsRegistryRemovals(std::span<const std::string> extensions);

} // namespace Pictavo::Core
