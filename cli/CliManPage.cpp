/*
 * Builds the manual page from the program's own output: `--version`, `--help` and each command's
 * `--help` are run in memory and handed to ManPage::WriteManPage.
 */
#include "ManPage.h"
#include "PictavoCli.h"

#include <sstream>
#include <stdexcept>

namespace Pictavo::Cli {

namespace {

// What the program prints for `args`, exactly as a user sees it.
std::string Printed(std::vector<std::string> args) {
    std::ostringstream out;
    std::ostringstream err;
    // A run that fails throws with its error output, so no page is ever built from broken help
    // text.
    if (RunPictavoCli(args, out, err) != ExitSuccess) {
        throw std::logic_error("pictavo-cli " + args.front() + " failed: " + err.str());
    }
    return out.str();
}

} // namespace

void WriteManPage(std::ostream& out) {
    ManPage::TManPage page{ProgramName, Printed({"--version"}), Printed({"--help"}), {}};
    // `--version` prints a trailing newline, which the page's version field drops.
    if (page.Version.ends_with('\n')) {
        page.Version.pop_back();
    }
    for (const std::string& command : CommandNames()) {
        page.Commands.push_back({command, Printed({command, "--help"})});
    }
    ManPage::WriteManPage(page, out);
}

} // namespace Pictavo::Cli
