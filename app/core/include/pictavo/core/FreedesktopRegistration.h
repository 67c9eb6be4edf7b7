// Registration on freedesktop.org desktops, per user and without root:
//   $XDG_DATA_HOME/applications/pictavo.desktop   the entry, naming the
//       program by its absolute path with %F and the registered MIME types;
//   $XDG_DATA_HOME/icons/hicolor/128x128/apps/pictavo.png   its icon;
//   $XDG_CONFIG_HOME/mimeapps.list   "pictavo.desktop" first in the list of
//       each registered type under [Default Applications].
// Giving a type back takes "pictavo.desktop" out of that type's list (the
// application that was the default before becomes it again) and the type out
// of the entry; the entry and the icon go with the last type.
#pragma once

#include "pictavo/core/Registration.h"

#include <string>
#include <string_view>
#include <vector>

namespace Pictavo::Core {

inline constexpr const char* DesktopEntryName = "pictavo.desktop";

struct TFreedesktopSite {
    std::string DataHome;   // $XDG_DATA_HOME, ~/.local/share by default
    std::string ConfigHome; // $XDG_CONFIG_HOME, ~/.config by default
    std::string ExecutablePath;

    std::string DesktopEntryPath() const;
    std::string IconPath() const;
    std::string MimeAppsPath() const;
};

// The user's folders from the environment (a relative XDG path counts as
// unset). Raises when neither the XDG variables nor $HOME say where they are.
TFreedesktopSite CurrentFreedesktopSite(const std::string& programPath);

// The desktop entry naming `executablePath` (quoted as the entry's Exec key
// needs) with %F, for the MIME types.
std::string RenderDesktopEntry(const std::string& executablePath,
                               const std::vector<std::string>& mimeTypes);

// The entry with its MimeType key naming the types (none: no key).
std::string WithMimeTypes(std::string_view entryText, const std::vector<std::string>& mimeTypes);

// The MIME types of an entry's MimeType key; none without one.
std::vector<std::string> ReadEntryMimeTypes(std::string_view entryText);

// mimeapps.list with `entryName` put first in the [Default Applications] list
// of each type in `registered` and taken out of the list of each in
// `removed` (a list left empty goes). Every other line stays as it was.
std::string EditDefaultApplications(std::string_view text, std::string_view entryName,
                                    const std::vector<std::string>& registered,
                                    const std::vector<std::string>& removed);

class TFreedesktopRegistration final : public IImageTypeRegistration {
public:
    explicit TFreedesktopRegistration(TFreedesktopSite site) : FSite(std::move(site)) {}
    void Apply(const TRegistrationChange& change) override;

private:
    TFreedesktopSite FSite;
};

} // namespace Pictavo::Core
