#include "pictavo/core/Registration.h"

#include "pictavo/core/FreedesktopRegistration.h"

namespace Pictavo::Core {

// The Windows build writes WindowsRegistryLayout through the registry API;
// every other system is a freedesktop.org desktop.
std::unique_ptr<IImageTypeRegistration>
CreateImageTypeRegistration(const std::string& programPath) {
    return std::make_unique<TFreedesktopRegistration>(CurrentFreedesktopSite(programPath));
}

} // namespace Pictavo::Core
