// Manual pages made from a program's own --help texts, so the page and the
// help never say different things. The texts follow the layout every help of
// the project uses: "Usage:" lines first, paragraphs of plain text, headings
// that end with ':' ("Options:"), and indented lines (option and command
// tables) that keep their columns.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace Pictavo::ManPage {

struct TCommandHelp {
    std::string Name;
    // What "PROGRAM NAME --help" prints.
    std::string Help;
};

struct TManPage {
    // The program's name, as typed.
    std::string Program;
    // What "PROGRAM --version" prints, without the line break.
    std::string Version;
    // What "PROGRAM --help" prints; its first paragraph after the usage
    // becomes the one-line summary.
    std::string Help;
    // Each command's help, in the order the page lists them.
    std::vector<TCommandHelp> Commands;
};

// Writes the page in section 1 as man(7) source.
void WriteManPage(const TManPage& page, std::ostream& out);

} // namespace Pictavo::ManPage
