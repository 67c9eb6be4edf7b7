// The main window: a bar of command buttons over the grid of the field
// table, the target for files dropped from a file manager, and the keeper of
// the window settings. Every command is the core's; the window shows it.
#pragma once

#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QDialog;
class QFileDialog;
class QIcon;
class QPushButton;
class QTableView;

namespace Pictavo::Core {
class TFieldTable;
struct TWindowSettings;
} // namespace Pictavo::Core

namespace Pictavo::Gui {

class TFieldTableModel;
struct TBackgroundBatch;

class TMainWindow final : public QWidget {
    Q_OBJECT
public:
    // Loads the field table from `fieldTablePath` and the window settings
    // from "Pictavo.ini" beside it; failures are shown and the window opens.
    explicit TMainWindow(std::string fieldTablePath, QWidget* parent = nullptr);
    ~TMainWindow() override;

    // Stamps the files the program was started with, one after the other,
    // before the window first shows. The first failure ends the batch.
    void StampStartFiles(const std::vector<std::string>& files);

    // The dialog that registers image types with the desktop, shown modally
    // by "Register Ap"; the button is disabled until one is given.
    void SetRegistrationDialog(QDialog* dialog);

    const Core::TFieldTable& Table() const { return *FTable; }

signals:
    // After each file of a batch, on the thread that runs the batch.
    void BatchFileDone(qsizetype done, qsizetype total);
    // Dropped files were handled, whatever the answer and the outcome.
    void DroppedFilesHandled();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QPushButton* AddButton(const char* name, const char* caption, const char* hint, int width,
                           const QIcon& icon = {});
    void BuildWindow();
    void LoadFieldTable();
    void SaveFieldTable();
    void RestoreSettings();
    void SaveSettings();

    // Runs a command that may change any row; the grid shows only its end,
    // and the grid's current row follows the table's cursor afterwards.
    void RunTableCommand(const std::function<void()>& command);
    void OpenFile();
    void HandleDroppedFiles(const std::vector<std::string>& files);
    // A batch through the core, off the GUI thread; its failure is shown.
    void RunFileBatch(TBackgroundBatch batch);
    // What the in-cell editor holds goes into the table before a command.
    void CommitOpenEditor();
    void SetBusy(bool busy);

    std::unique_ptr<Core::TFieldTable> FTable;
    std::unique_ptr<Core::TWindowSettings> FSettings;
    std::string FTablePath;
    std::string FSettingsPath;
    TFieldTableModel* FModel = nullptr;
    QTableView* FGrid = nullptr;
    QWidget* FButtonBar = nullptr;
    QFileDialog* FOpenDialog = nullptr;
    QPushButton* FRegisterButton = nullptr;
    QDialog* FRegistrationDialog = nullptr;
    bool FBusy = false;
};

} // namespace Pictavo::Gui
