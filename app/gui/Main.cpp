// pictavo: the desktop program. The files named on the command line are
// stamped with the field table's checked defaults before the window shows;
// the window then shows the table as the last file left it.
#include "ErrorReport.h"
#include "Help.h"
#include "MainWindow.h"
#include "RegistrationDialog.h"
#include "pictavo/core/FieldTableStore.h"

#include <QIcon>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#ifndef PICTAVO_VERSION
#define PICTAVO_VERSION "unknown"
#endif

int main(int argc, char** argv) {
    using namespace Pictavo::Gui;
    // Answered before the application starts, so they need no display.
    if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
        std::cout << DesktopHelp;
        return std::cout ? 0 : 1;
    }
    if (argc == 2 && std::string_view(argv[1]) == "--version") {
        std::cout << "pictavo " << PICTAVO_VERSION << '\n';
        return std::cout ? 0 : 1;
    }
    TPictavoApplication application(argc, argv);
    QApplication::setApplicationName(QString::fromLatin1(ProgramTitle));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/pictavo.png")));

    std::string tablePath;
    if (!RunReported(nullptr,
                     [&tablePath] { tablePath = Pictavo::Core::DefaultFieldTablePath(); })) {
        return 1;
    }
    TMainWindow window(tablePath);
    // Created hidden after the window, owned by it; its rows start afresh on
    // every start.
    auto* registration = new TRegistrationDialog(TRegistrationDialog::ForRunningProgram(), &window);
    window.SetRegistrationDialog(registration);

    // Qt took its own options out of argv; the rest are files, as given.
    window.StampStartFiles(std::vector<std::string>(argv + 1, argv + argc));
    window.show();
    return application.exec();
}
