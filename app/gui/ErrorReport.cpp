/*
 * Turns the exception being handled into a message and shows it in a message box. This is done
 * both for commands run through RunReported and for exceptions that escape an event handler,
 * caught by the application's notify override.
 */
#include "ErrorReport.h"

#include "pictavo/core/Messages.h"

#include <QMessageBox>
#include <new>

namespace Pictavo::Gui {

QString CurrentErrorMessage() {
    try {
        // Rethrows the exception being handled so that the catch clauses below pick its message by
        // type.
        throw;
    } catch (const std::bad_alloc&) {
        return QString::fromUtf8(Core::Messages::SOutOfMemory);
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        // For exceptions not derived from std::exception.
        return QStringLiteral("Unknown error");
    }
}

namespace {

void ShowMessage(QWidget* parent, QMessageBox::Icon icon, const QString& message,
                 const QString& detail) {
    QMessageBox box(icon, QString::fromUtf8(ProgramTitle), message, QMessageBox::Ok, parent);
    box.setInformativeText(detail);
    box.exec();
}

} // namespace

void ShowError(QWidget* parent, const QString& message, const QString& detail) {
    ShowMessage(parent, QMessageBox::Critical, message, detail);
}

void ShowWarning(QWidget* parent, const QString& message) {
    ShowMessage(parent, QMessageBox::Warning, message, {});
}

bool RunReported(QWidget* parent, const std::function<void()>& command) {
    QString failure;
    try {
        command();
        return true;
    } catch (...) {
        // The message is taken while the exception is still being handled.
        failure = CurrentErrorMessage();
    }
    // Shown outside the handler: the box runs an event loop of its own.
    ShowError(parent, failure);
    return false;
}

TPictavoApplication::TPictavoApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TPictavoApplication::notify(QObject* receiver, QEvent* event) {
    QString failure;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The message is taken here, and the failed event is reported as not handled.
        failure = CurrentErrorMessage();
    }
    ShowError(activeWindow(), failure);
    return false;
}

} // namespace Pictavo::Gui
