/*
 * Builds the registry entries that associate image extensions with the program, and the keys to
 * remove for them. Each extension that FindImageTypes recognises maps to one program id, whose
 * description, default icon and Open command are added after the extensions.
 */
#include "pictavo/core/WindowsRegistration.h"

#include "pictavo/core/ImageTypes.h"

namespace Pictavo::Core {

std::vector<TRegistryValue> WindowsRegistryLayout(const std::string& executablePath,
                                                  std::span<const std::string> extensions) {
    std::vector<TRegistryValue> values;
    for (const TImageType* type : FindImageTypes(extensions)) {
        values.push_back({std::string(type->Extension), WindowsProgramId});
    }
    const std::string id = WindowsProgramId;
    values.push_back({id, "Write EXIF Info"});
    // ",0" selects the first icon resource inside the executable.
    values.push_back({id + "\\DefaultIcon", executablePath + ",0"});
    values.push_back({id + "\\Shell\\Open", "&Open"});
    // Both paths quoted, so that spaces in either stay inside one argument.
    values.push_back({id + "\\Shell\\Open\\Command", "\"" + executablePath + "\" \"%1\""});
    return values;
}

// Only the extension keys are listed; the program id's own keys are not among them.
std::vector<std::string> WindowsRegistryRemovals(std::span<const std::string> extensions) {
    std::vector<std::string> keys;
    for (const TImageType* type : FindImageTypes(extensions)) {
        keys.emplace_back(type->Extension);
    }
    return keys;
}

} // namespace Pictavo::Core
