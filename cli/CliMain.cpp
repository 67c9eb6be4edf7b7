/*
 * Runs pictavo-cli on the arguments after the program name (none when argc is 0) and turns a
 * failed write to standard output into ExitFailure.
 */
#include "PictavoCli.h"
#include "kestrix/platform/Environment.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    // When argc is 0 both ends are argv, so the list is empty and RunPictavoCli reports the
    // missing command.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const int status = Pictavo::Cli::RunPictavoCli(args, std::cout, std::cerr,
                                                   Kestrix::Exif::IsStandardErrorTerminal());
    std::cout.flush();
    // The flush surfaces write errors on standard output, for example a closed pipe; a failed
    // stream overrides even a successful command status.
    return std::cout ? status : Pictavo::Cli::ExitFailure;
}
