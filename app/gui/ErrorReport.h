// Failures shown to the user: every command catches what it raises and shows
// the system's message in a message box; the program goes on.
#pragma once

#include <QApplication>
#include <QString>
#include <exception>
#include <functional>

namespace Pictavo::Gui {

inline constexpr const char* ProgramTitle = "Pictavo";

// The message of the exception being handled ("Out of memory" for a failed
// allocation); call it inside a catch block.
QString CurrentErrorMessage();

void ShowError(QWidget* parent, const QString& message, const QString& detail = {});
void ShowWarning(QWidget* parent, const QString& message);

// Runs the command and shows its failure; true when it succeeded.
bool RunReported(QWidget* parent, const std::function<void()>& command);

// The last guard: an exception that escapes an event handler is shown
// instead of reaching Qt's event loop, which cannot carry it.
class TPictavoApplication final : public QApplication {
public:
    TPictavoApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace Pictavo::Gui
