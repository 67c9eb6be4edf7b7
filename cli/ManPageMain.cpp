// Writes pictavo-cli(1) to the file named by the argument; run by the build.
#include "PictavoCli.h"

#include <fstream>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: pictavo-cli-manpage OUTPUT\n";
        return 2;
    }
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    Pictavo::Cli::WriteManPage(out);
    out.close();
    if (!out) {
        std::cerr << "pictavo-cli-manpage: cannot write " << argv[1] << '\n';
        return 1;
    }
    return 0;
}
