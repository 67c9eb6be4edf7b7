// The dialog that registers the desktop program as the opener of image types
// in the file manager, reached from the main window's "Register Ap". Its rows
// start as the five types the program reads, on every start; a checked row is
// registered and an unchecked one given back.
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTableWidget;

namespace Pictavo::Core {
class IImageTypeRegistration;
} // namespace Pictavo::Core

namespace Pictavo::Gui {

class TRegistrationDialog final : public QDialog {
    Q_OBJECT
public:
    // Makes the registration when the button is pressed, so that a failure
    // to find the user's folders is shown like any other.
    using TRegistrationFactory = std::function<std::unique_ptr<Core::IImageTypeRegistration>()>;

    enum Column { EnabledColumn, ExtensionColumn, DescriptionColumn };

    explicit TRegistrationDialog(TRegistrationFactory makeRegistration, QWidget* parent = nullptr);

    // The registration of this desktop naming the running program.
    static TRegistrationFactory ForRunningProgram();

private:
    void AddRow(const QString& extension, const QString& description, bool enabled);
    void RegisterTypes();

    TRegistrationFactory FMakeRegistration;
    QTableWidget* FGrid = nullptr;
};

} // namespace Pictavo::Gui
