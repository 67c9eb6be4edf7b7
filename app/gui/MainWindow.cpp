/*
 * Builds the main window: a bar of fixed-size buttons above a QTableView over the field table, and
 * a drop target for local files. Every button and the loading of the table go through
 * RunTableCommand. It commits any open cell editor, resets the model around the command, shows a
 * thrown error afterwards and moves the grid's current cell back to the table's cursor row. File
 * batches go through RunFileBatch, which marks the window busy, lets the core work on a copy of
 * the table and moves the copy back once an outcome came. The constructor builds the widgets, then
 * loads the table, then restores the settings; closing saves the settings and then the table, and
 * is refused while a batch runs.
 */
#include "MainWindow.h"

#include "BatchRunner.h"
#include "ErrorReport.h"
#include "FieldTableDelegate.h"
#include "FieldTableModel.h"
#include "pictavo/core/Batch.h"
#include "pictavo/core/FieldTableStore.h"
#include "pictavo/core/Messages.h"
#include "pictavo/core/WindowSettings.h"
#include "pictavo/core/Workflow.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTableView>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace Pictavo::Gui {

using Core::TFieldColumn;
using Core::TWindowPlacement;

namespace {

// The window's client area as it was laid out, at 96 pixels per inch.
constexpr QSize DesignSize(598, 633);
// The bar is exactly one button high plus a margin above and below: 31 + 2 × 3 = 37.
constexpr int ButtonBarHeight = 37;
constexpr int ButtonHeight = 31;
constexpr int Margin = 3;
constexpr int ButtonIconSize = 20;

// Editing starts on a double click, on a click into the already selected cell, on the platform
// edit key, or when any key is typed into the cell.
const QAbstractItemView::EditTriggers GridEditTriggers =
    QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
    QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed;

// Paths are the bytes the system uses for them.
std::string LocalPath(const QString& path) {
    // encodeName gives the bytes in the local file name encoding; DisplayPath below turns them
    // back, so a path read from the settings and shown in the dialog comes back unchanged.
    return QFile::encodeName(path).toStdString();
}

QString DisplayPath(const std::string& path) {
    return QFile::decodeName(QByteArray::fromStdString(path));
}

QString FromUtf8(const std::string& text) {
    // The length is passed, so exactly text.size() bytes are converted.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The local files of a drop, their paths whole; anything else is not taken.
std::vector<std::string> DroppedLocalFiles(const QMimeData* mime) {
    std::vector<std::string> files;
    // A drop with no mime data or no URLs yields an empty list, which dragEnterEvent and dropEvent
    // treat as "nothing to take"; URLs that are not local files are skipped one by one.
    if (!mime || !mime->hasUrls()) {
        return files;
    }
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile()) {
            files.push_back(LocalPath(url.toLocalFile()));
        }
    }
    return files;
}

bool IsOnSomeScreen(const QRect& rect) {
    const auto screens = QGuiApplication::screens();
    // Any overlap with the available area of any screen counts, so a window left mostly off-screen
    // keeps its stored position.
    return std::ranges::any_of(screens, [&rect](const QScreen* screen) {
        return screen->availableGeometry().intersects(rect);
    });
}

} // namespace

// FSettingsPath is derived from FTablePath (the moved-in copy, not the parameter); this holds only
// because FTablePath is declared before FSettingsPath, and members are initialized in declaration
// order.
TMainWindow::TMainWindow(std::string fieldTablePath, QWidget* parent)
    : QWidget(parent), FTable(std::make_unique<Core::TFieldTable>()),
      FSettings(std::make_unique<Core::TWindowSettings>()), FTablePath(std::move(fieldTablePath)),
      FSettingsPath(Core::WindowSettingsPath(FTablePath)) {
    setObjectName(QString::fromLatin1(Core::MainWindowName));
    setWindowTitle(QString::fromLatin1(ProgramTitle));
    setAcceptDrops(true);
    // BuildWindow comes first: LoadFieldTable runs through RunTableCommand, which uses FGrid and
    // FModel, and RestoreSettings configures FOpenDialog.
    BuildWindow();
    LoadFieldTable();
    RestoreSettings();
}

TMainWindow::~TMainWindow() {
    // QWidget's destructor hides the children, and a hidden grid still asks
    // its model for rows: the grid and the model go while the table exists.
    delete FGrid;
    // The grid goes first, so no view is left pointing at a deleted model; the model holds a
    // reference into *FTable, which the unique_ptr frees only after this body.
    delete FModel;
}

QPushButton* TMainWindow::AddButton(const char* name, const char* caption, const char* hint,
                                    int width, const QIcon& icon) {
    auto* button = new QPushButton(icon, QString::fromUtf8(caption), FButtonBar);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(QString::fromUtf8(hint));
    button->setIconSize(QSize(ButtonIconSize, ButtonIconSize));
    // The widths were laid out for an 8-point font; a larger system font
    // widens a button rather than cutting its caption.
    const int captionWidth = button->fontMetrics().horizontalAdvance(button->text()) +
                             (icon.isNull() ? 0 : ButtonIconSize + Margin) + 6 * Margin;
    // Worked example: an iconed caption 40 pixels wide needs 40 + (20 + 3) + 18 = 81, so the
    // button is 81 wide instead of the asked 80; a shorter caption keeps 80.
    button->setFixedSize(std::max(width, captionWidth), ButtonHeight);
    // Buttons are appended to the bar's QHBoxLayout in call order, so BuildWindow must give
    // FButtonBar its layout before the first AddButton, and the call order is the order on the
    // bar.
    FButtonBar->layout()->addWidget(button);
    return button;
}

void TMainWindow::BuildWindow() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Margin, Margin, Margin, Margin);
    layout->setSpacing(2 * Margin);

    FButtonBar = new QWidget(this);
    FButtonBar->setObjectName(QStringLiteral("Panel2"));
    FButtonBar->setFixedHeight(ButtonBarHeight);
    auto* bar = new QHBoxLayout(FButtonBar);
    bar->setContentsMargins(Margin, Margin, Margin, Margin);
    bar->setSpacing(2 * Margin);
    layout->addWidget(FButtonBar);

    QPushButton* open = AddButton("btnOpenFile", "Open...", "Open File...", 80,
                                  style()->standardIcon(QStyle::SP_DialogOpenButton));
    connect(open, &QPushButton::clicked, this, &TMainWindow::OpenFile);

    QPushButton* save = AddButton("btnSaveFile", "Save", "Save File", 80,
                                  style()->standardIcon(QStyle::SP_DialogSaveButton));
    // Saving goes through RunTableCommand, so a half-typed cell is committed before SaveShownFile
    // and the click does nothing while a batch runs.
    connect(save, &QPushButton::clicked, this,
            [this] { RunTableCommand([this] { Core::SaveShownFile(*FTable); }); });

    FRegisterButton =
        AddButton("btnRegister", "Register Ap", "Register Pictavo to open image files", 80);
    FRegisterButton->setEnabled(false);
    connect(FRegisterButton, &QPushButton::clicked, this, [this] {
        // This handler bypasses RunTableCommand, so the busy test is made here; with no dialog set
        // the button stays disabled anyway.
        if (FRegistrationDialog && !FBusy) {
            RunReported(this, [this] { FRegistrationDialog->exec(); });
        }
    });

    // Returns a fresh slot for each pair, capturing source and target by value: "<<" copies
    // Default into Value, ">>" copies Value into Default.
    const auto copyColumn = [this](TFieldColumn source, TFieldColumn target) {
        return [this, source, target] {
            RunTableCommand([this, source, target] { FTable->CopyColumn(source, target); });
        };
    };
    connect(AddButton("btnCopyDefaults", "<<", "Copy all Checked Values from Defaults", 34),
            &QPushButton::clicked, this,
            copyColumn(TFieldColumn::fcDefaultValue, TFieldColumn::fcValue));

    QPushButton* rightToLeft =
        AddButton("btnSingleCopyRightToLeft", "<", "Copy Value from Default", 34);
    // Read back by the shared handler below: Tag 1 chooses ccDefaultToValue, any other value
    // ccValueToDefault, so ">" with Tag 0 copies the value into the default.
    rightToLeft->setProperty("Tag", 1);

    connect(AddButton("btnUndo", "Undo Changes", "Undo all changes to the values", 80),
            &QPushButton::clicked, this, [this] { RunTableCommand([this] { FTable->Undo(); }); });

    // The check toggle is reached through the header of the Checked column.
    QPushButton* check = AddButton("btnCheckDefaults", "Check On/Off", "Check Defaults", 80);
    // Hidden widgets take no room in the layout; the header click at the Checked column calls
    // click() on it, which still emits clicked, so the toggle has one handler.
    check->setVisible(false);
    connect(check, &QPushButton::clicked, this,
            [this] { RunTableCommand([this] { FTable->ToggleChecked(); }); });

    QPushButton* leftToRight =
        AddButton("btnSingleCopyLeftToRight", ">", "Set Value to Default", 34);
    leftToRight->setProperty("Tag", 0);

    // One handler for both single-cell copies; the button's tag says which way.
    for (QPushButton* button : {rightToLeft, leftToRight}) {
        // The button pointer is captured; it is a child of the bar, so it lives as long as this
        // connection's receiver.
        connect(button, &QPushButton::clicked, this, [this, button] {
            const auto direction = button->property("Tag").toInt() == 1
                                       ? Core::TCellCopy::ccDefaultToValue
                                       : Core::TCellCopy::ccValueToDefault;
            RunTableCommand([this, direction] { FTable->CopyCurrentCell(direction); });
        });
    }

    connect(AddButton("btnCreateDefaults", ">>", "Set All default values", 34),
            &QPushButton::clicked, this,
            copyColumn(TFieldColumn::fcValue, TFieldColumn::fcDefaultValue));
    // The stretch after the last button keeps the buttons packed to the left when the window
    // widens.
    bar->addStretch();

    // The model keeps a reference to *FTable for its whole life; the destructor deletes it before
    // the table goes.
    FModel = new TFieldTableModel(*FTable, this);
    FGrid = new QTableView(this);
    FGrid->setObjectName(QStringLiteral("Grid"));
    FGrid->setModel(FModel);
    FGrid->setItemDelegate(new TFieldTableDelegate(FGrid));
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(GridEditTriggers);
    FGrid->setWordWrap(false);
    FGrid->setSortingEnabled(false);
    // RecId and OrigValue stay in the model but take no space in the grid.
    FGrid->setColumnHidden(TFieldTableModel::RecIdColumn, true);
    FGrid->setColumnHidden(TFieldTableModel::OrigValueColumn, true);
    FGrid->verticalHeader()->hide();
    FGrid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    QHeaderView* header = FGrid->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    header->setSectionResizeMode(TFieldTableModel::CheckedColumn, QHeaderView::ResizeToContents);
    // Every field's whole name; the values share the rest.
    header->setSectionResizeMode(TFieldTableModel::NameColumn, QHeaderView::ResizeToContents);
    header->setHighlightSections(false);
    connect(header, &QHeaderView::sectionClicked, this, [this, check](int section) {
        if (section == TFieldTableModel::CheckedColumn) {
            check->click();
        }
    });
    // The table's cursor follows the grid; an invalid current index, as during a model reset, is
    // ignored, so the cursor keeps its row and RunTableCommand can put the grid back on it.
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid()) {
                    FTable->SetCurrent(static_cast<std::size_t>(current.row()));
                }
            });
    layout->addWidget(FGrid);

    // One dialog for the window's life, so its directory and selection carry over between opens
    // and RestoreSettings and SaveSettings can read and set them.
    FOpenDialog = new QFileDialog(this, QStringLiteral("Open File..."));
    FOpenDialog->setObjectName(QStringLiteral("OpenDialog1"));
    FOpenDialog->setFileMode(QFileDialog::ExistingFile);
    FOpenDialog->setAcceptMode(QFileDialog::AcceptOpen);
}

void TMainWindow::CommitOpenEditor() {
    const QModelIndex current = FGrid->currentIndex();
    // indexWidget returns the editor open on the current cell, if any; the delegate writes its
    // text into the model, which puts it into the table. The editor itself stays open.
    if (QWidget* editor = current.isValid() ? FGrid->indexWidget(current) : nullptr) {
        FGrid->itemDelegate()->setModelData(editor, FModel, current);
    }
}

void TMainWindow::RunTableCommand(const std::function<void()>& command) {
    // While a batch runs, the command is dropped without any message.
    if (FBusy) {
        return;
    }
    CommitOpenEditor();
    const QModelIndex current = FGrid->currentIndex();
    // The column is remembered so the cursor comes back to the same column after the reset; with
    // no current cell it lands on Name.
    const int column = current.isValid() ? current.column() : int(TFieldTableModel::NameColumn);
    QString failure;
    FModel->BeginTableChange();
    // Every exception is caught, so EndTableChange always pairs with BeginTableChange and the
    // views never stay inside an unfinished reset.
    try {
        command();
    } catch (...) {
        failure = CurrentErrorMessage();
    }
    FModel->EndTableChange();
    // With no cursor row in the table, the grid's current cell is left as the reset left it.
    if (const auto row = FTable->Current()) {
        FGrid->setCurrentIndex(FModel->index(static_cast<int>(*row), column));
    }
    // Shown once the grid is whole again: the box runs an event loop.
    if (!failure.isEmpty()) {
        ShowError(this, failure);
    }
}

void TMainWindow::LoadFieldTable() {
    std::string warning;
    RunTableCommand([this, &warning] {
        // If the load throws, the assignment never happens and the table keeps its earlier
        // contents, empty when called from the constructor; the error is shown by RunTableCommand.
        Core::TFieldTableLoad load = Core::LoadFieldTableFile(FTablePath);
        *FTable = std::move(load.Table);
        warning = std::move(load.Warning);
    });
    if (!warning.empty()) {
        ShowWarning(this, FromUtf8(warning));
    }
}

// Not run through RunTableCommand: the grid is not reset and busy is not checked here; closeEvent
// checks it before calling.
void TMainWindow::SaveFieldTable() {
    CommitOpenEditor();
    std::vector<Core::TCutCell> cuts;
    RunReported(this, [this, &cuts] { cuts = Core::SaveFieldTableFile(*FTable, FTablePath); });
    // Each cell the save reports back is described on its own line, and all of them appear
    // together in one warning.
    if (!cuts.empty()) {
        QStringList lines;
        for (const Core::TCutCell& cut : cuts) {
            lines << FromUtf8(Core::DescribeCutCell(cut, FTablePath));
        }
        ShowWarning(this, lines.join(QLatin1Char('\n')));
    }
}

void TMainWindow::RestoreSettings() {
    // If loading throws, the error is shown and FSettings keeps the default-constructed settings.
    RunReported(this, [this] { *FSettings = Core::LoadWindowSettings(FSettingsPath); });
    // Applied first, so a window with no stored placement opens at 598 × 633.
    resize(DesignSize);
    if (const auto& placement = FSettings->Placement) {
        const auto& [left, top, right, bottom] = placement->NormPos;
        // NormPos holds left, top, right, bottom: (100, 50, 698, 683) gives a 598 × 633 rectangle
        // at (100, 50).
        const QRect normal(left, top, right - left, bottom - top);
        if (IsOnSomeScreen(normal)) {
            setGeometry(normal);
        } else {
            // Off every screen: the stored size is kept and the position left to the window
            // system.
            resize(normal.size());
        }
        // A window saved minimized opens maximized when the flag says it was maximized before,
        // else normal; it never opens minimized.
        const bool maximized = placement->ShowCmd == TWindowPlacement::ShowMaximized ||
                               (placement->ShowCmd == TWindowPlacement::ShowMinimized &&
                                (placement->Flags & TWindowPlacement::RestoreToMaximized) != 0);
        if (maximized) {
            setWindowState(windowState() | Qt::WindowMaximized);
        }
    }
    FOpenDialog->setDefaultSuffix(DisplayPath(FSettings->OpenDialogDefaultExt));
    // The default suffix is always set, even to empty; directory and file name only when stored.
    if (!FSettings->OpenDialogInitialDir.empty()) {
        FOpenDialog->setDirectory(DisplayPath(FSettings->OpenDialogInitialDir));
    }
    if (!FSettings->OpenDialogFileName.empty()) {
        FOpenDialog->selectFile(DisplayPath(FSettings->OpenDialogFileName));
    }
}

void TMainWindow::SaveSettings() {
    // Starts from the stored placement, so fields not set below keep their stored values.
    TWindowPlacement placement = FSettings->Placement.value_or(TWindowPlacement{});
    // While maximized or full screen, normalGeometry is the rectangle the window returns to, and
    // that is what NormPos keeps.
    const QRect normal = isMaximized() || isFullScreen() ? normalGeometry() : geometry();
    placement.ShowCmd = isMinimized()   ? TWindowPlacement::ShowMinimized
                        : isMaximized() ? TWindowPlacement::ShowMaximized
                                        : TWindowPlacement::ShowNormal;
    // Set only for a window minimized from the maximized state; RestoreSettings reads it back to
    // reopen maximized.
    placement.Flags = isMinimized() && (windowState() & Qt::WindowMaximized)
                          ? TWindowPlacement::RestoreToMaximized
                          : 0;
    placement.PixelsPerInch = logicalDpiX();
    if (normal.isValid()) {
        placement.NormPos = {normal.left(), normal.top(), normal.left() + normal.width(),
                             normal.top() + normal.height()};
    }
    // With no valid geometry and nothing stored, no placement is written, so NormPos is never
    // saved from a default placement.
    if (normal.isValid() || FSettings->Placement) {
        FSettings->Placement = placement;
    }
    // Directory and file name are not read here: OpenFile stores them when a file is accepted.
    FSettings->OpenDialogDefaultExt = LocalPath(FOpenDialog->defaultSuffix());
    FSettings->ButtonBarWidth = FButtonBar->width();
    RunReported(this, [this] { Core::SaveWindowSettings(*FSettings, FSettingsPath); });
}

void TMainWindow::OpenFile() {
    // Cancelling the dialog or accepting no file leaves the table and the stored dialog state
    // untouched.
    if (FBusy || FOpenDialog->exec() != QDialog::Accepted ||
        FOpenDialog->selectedFiles().isEmpty()) {
        return;
    }
    const std::string chosen = LocalPath(FOpenDialog->selectedFiles().constFirst());
    // Stored before the load, so the choice is remembered even when the load fails.
    FSettings->OpenDialogFileName = chosen;
    FSettings->OpenDialogInitialDir = LocalPath(FOpenDialog->directory().absolutePath());
    RunTableCommand([this, &chosen] { Core::LoadFile(*FTable, chosen); });
}

void TMainWindow::SetRegistrationDialog(QDialog* dialog) {
    FRegistrationDialog = dialog;
    FRegisterButton->setEnabled(dialog != nullptr);
}

void TMainWindow::SetBusy(bool busy) {
    FBusy = busy;
    // The model refuses edits while the batch works on its copy, so nothing typed in the grid is
    // lost when the copy replaces the table.
    FModel->SetReadOnly(busy);
}

void TMainWindow::RunFileBatch(TBackgroundBatch batch) {
    if (FBusy) {
        return;
    }
    CommitOpenEditor();
    batch.OnFileDone = [this](const Core::TBatchProgress& progress) {
        emit BatchFileDone(static_cast<qsizetype>(progress.Done),
                           static_cast<qsizetype>(progress.Total));
    };
    SetBusy(true);
    // The batch works on this copy; FTable stays as it was until the batch has ended.
    Core::TFieldTable result = *FTable;
    std::optional<TBackgroundOutcome> outcome;
    QString failure;
    try {
        outcome = RunInBackground(this, result, batch);
    } catch (...) {
        failure = CurrentErrorMessage();
    }
    // Cleared before the copy is moved in, because RunTableCommand does nothing while FBusy is
    // set.
    SetBusy(false);
    // Without an outcome, as when RunInBackground throws, the copy is dropped and the table keeps
    // its state from before the batch.
    if (outcome) {
        RunTableCommand([this, &result] { *FTable = std::move(result); });
    }
    if (!failure.isEmpty()) {
        ShowError(this, failure);
    } else if (outcome && outcome->Failure) {
        QString detail = DisplayPath(outcome->Failure->FileName);
        // Worked example: a failure with three files left unstarted adds "3 more file(s) were not
        // handled." under the file's name.
        if (const std::size_t notStarted = outcome->Summary.NotStarted) {
            detail += QStringLiteral("\n%1 more file(s) were not handled.").arg(notStarted);
        }
        ShowError(this, FromUtf8(outcome->Failure->Error), detail);
    }
}

void TMainWindow::StampStartFiles(const std::vector<std::string>& files) {
    if (files.empty()) {
        return;
    }
    TBackgroundBatch batch;
    batch.Label = QStringLiteral("Stamping files...");
    batch.FileCount = files.size();
    // files is captured by reference; the work runs inside RunFileBatch below, which has ended
    // before this function returns.
    batch.Work = [&files](Core::TFieldTable& table, const Core::TFileDoneHandler& onFileDone,
                          std::stop_token stop) {
        return Core::StampStartFiles(table, files, onFileDone, std::move(stop));
    };
    RunFileBatch(std::move(batch));
}

void TMainWindow::HandleDroppedFiles(const std::vector<std::string>& files) {
    const auto button = QMessageBox::question(
        this, QString::fromLatin1(ProgramTitle),
        QString::fromUtf8(Core::Messages::SUpdateMultipleFiles),
        QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    // Yes stamps the files, No only reads them (hence the label), and Cancel or closing the box
    // runs no batch; the default button is Yes.
    if (button == QMessageBox::Yes || button == QMessageBox::No) {
        const auto answer =
            button == QMessageBox::Yes ? Core::TDropAnswer::daYes : Core::TDropAnswer::daNo;
        TBackgroundBatch batch;
        batch.Label = button == QMessageBox::Yes ? QStringLiteral("Stamping dropped files...")
                                                 : QStringLiteral("Reading dropped files...");
        batch.FileCount = files.size();
        batch.Work = [&files, answer](Core::TFieldTable& table,
                                      const Core::TFileDoneHandler& onFileDone,
                                      std::stop_token stop) {
            return Core::HandleDroppedFiles(table, files, answer, onFileDone, std::move(stop));
        };
        RunFileBatch(std::move(batch));
    }
    // Emitted on every path, after the batch when one ran.
    emit DroppedFilesHandled();
}

void TMainWindow::dragEnterEvent(QDragEnterEvent* event) {
    // Without acceptance the system offers no drop, so a busy window or a drop without local files
    // is refused already here.
    if (!FBusy && !DroppedLocalFiles(event->mimeData()).empty()) {
        event->acceptProposedAction();
    }
}

void TMainWindow::dropEvent(QDropEvent* event) {
    std::vector<std::string> files = DroppedLocalFiles(event->mimeData());
    // Checked again: a batch may have started between the drag entering and the drop.
    if (FBusy || files.empty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Handled once the drop has returned, so the file manager is not kept
    // waiting while the question is open and the files are stamped.
    QMetaObject::invokeMethod(
        this, [this, files = std::move(files)] { HandleDroppedFiles(files); },
        Qt::QueuedConnection);
}

// Refused while a batch runs, so the window never closes with the batch's copy still out.
void TMainWindow::closeEvent(QCloseEvent* event) {
    if (FBusy) {
        event->ignore();
        return;
    }
    SaveSettings();
    // A failed save is shown, but the window still closes.
    SaveFieldTable();
    event->accept();
}

} // namespace Pictavo::Gui
