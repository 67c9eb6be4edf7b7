// What `pictavo --help` and `pictavo --version` print; the manual page
// pictavo(1) is made from the same text. No Qt: both are printed before the
// application (and its display) starts.
#pragma once

#include <string_view>

namespace Pictavo::Gui {

inline constexpr std::string_view DesktopHelp =
    R"(Usage: pictavo [FILE]...

Stamps chosen EXIF, IPTC and XMP values into JPEG, TIFF and Photoshop (PSD) files.

Without FILE the window shows the field table: each field's default and a mark
saying whether the default takes part in stamping. Files dropped on the window
are stamped as well; each FILE named on the command line is stamped before the
window shows.

The field table is Pictavo.dat beside the program when a writable one is there,
else in $XDG_CONFIG_HOME/Pictavo/ (~/.config/Pictavo/ by default), shared with
'pictavo-cli stamp' and 'pictavo-cli defaults'.

"Register Ap" makes Pictavo the program that opens JPEG, TIFF and Photoshop
files from the file manager, for you only (as 'pictavo-cli register' does):
opening such a file then stamps it.

Options:
  -h, --help    show this help
  --version     show the version
  Qt's own options (-platform, -style, ...) are accepted too.
)";

} // namespace Pictavo::Gui
