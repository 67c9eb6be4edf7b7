// Writes pictavo(1) to the file named by the argument, from the text
// `pictavo --help` prints; run by the build.
#include "Help.h"
#include "ManPage.h"

#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: pictavo-manpage OUTPUT\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    Pictavo::ManPage::WriteManPage({"pictavo",
                                    std::string("pictavo ") + PICTAVO_VERSION,
                                    std::string(Pictavo::Gui::DesktopHelp),
                                    {}},
                                   out);
    out.close();
    if (!out) {
        std::cerr << "pictavo-manpage: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
