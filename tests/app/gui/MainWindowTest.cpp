// The main window driven as a user drives it, on Qt's offscreen platform: the
// files it is started with, drops and their question, the grid's red values,
// the header's check toggle, the single-cell copies, the settings file, and
// failures shown in message boxes while the program goes on.
#include "MainWindow.h"

#include "ErrorReport.h"
#include "FieldTableModel.h"
#include "GuiTestSupport.h"
#include "pictavo/core/FieldTableStore.h"
#include "pictavo/core/ImageMetadata.h"
#include "pictavo/core/IniFile.h"
#include "pictavo/core/WindowSettings.h"
#include "pictavo/core/Workflow.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <stdexcept>
#include <tuple>

namespace Pictavo::Gui::Testing {
namespace {

namespace fs = std::filesystem;
using Core::TFieldTable;

// The folder comes from the PICTAVO_SAMPLES_DIR macro, so the build has to define it; tests only
// ever copy sample.jpg out of it, never write to it.
const fs::path SamplesFolder(PICTAVO_SAMPLES_DIR);
// The bundled JPEG holds the City "Zürich" and the keywords lake and mountains.
constexpr const char* StampedCity = "Lyon";

// Reads the whole file in binary mode, so two calls can be compared byte for byte to prove a
// rewrite left a file untouched; a file that cannot be opened gives an empty string.
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Loads the file's metadata afresh instead of asking the window, so a check sees what was really
// written to disk, not what the grid's table holds.
std::string ReadField(const std::string& fileName, const std::string& fieldName) {
    Core::TImageMetadata metadata;
    metadata.Load(fileName);
    return metadata.GetRowText(metadata.Resolve(fieldName));
}

// Qt Test runs each private slot below as one test, calling init before each; all tests share one
// temporary folder.
class TMainWindowTest : public QObject {
    Q_OBJECT

private:
    // Created once per test object; init empties it before every test, so table files, settings
    // and image copies never carry over from one test to the next.
    QTemporaryDir FFolder;

    std::string Path(const char* name) const {
        return (fs::path(FFolder.path().toStdString()) / name).string();
    }
    // The field-table file every window here is built with; a test that skips WriteStampTable
    // starts its window with no such file, since init has removed it.
    std::string TablePath() const { return Path("Pictavo.dat"); }

    // overwrite_existing lets a test reuse a name, and each call gives a fresh copy of the bundled
    // JPEG with its City and keywords as shipped.
    std::string CopySample(const char* as) const {
        const std::string target = Path(as);
        fs::copy_file(SamplesFolder / "sample.jpg", target, fs::copy_options::overwrite_existing);
        return target;
    }

    // A field-table file whose City default is checked, as a user leaves it.
    void WriteStampTable() const {
        // Loading a real image first fills the table with the rows a window shows, so FindRow
        // below finds IPTCCity rather than returning null.
        TFieldTable table;
        Core::LoadFile(table, CopySample("template.jpg"));
        Core::TFieldRow* city = table.FindRow("IPTCCity");
        city->DefaultValue = StampedCity;
        city->Checked = true;
        Core::SaveFieldTableFile(table, TablePath());
    }

    // Looks the button up by its object name, so a test presses it as a user would and goes
    // through the same slot.
    static QPushButton* Button(TMainWindow& window, const char* name) {
        auto* button = window.findChild<QPushButton*>(QString::fromLatin1(name));
        Q_ASSERT(button != nullptr);
        return button;
    }
    static QTableView* Grid(TMainWindow& window) {
        return window.findChild<QTableView*>(QStringLiteral("Grid"));
    }
    // The index returned is used as a grid row below, which holds only while the model shows the
    // table's rows in the same order; an unknown name throws so the test fails instead of indexing
    // row -1.
    static int RowOf(TMainWindow& window, const char* name) {
        const auto& rows = window.Table().Rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].Name == name) {
                return static_cast<int>(i);
            }
        }
        throw std::logic_error(std::string("no row ") + name);
    }
    // A value cell counts as marked when it has any foreground colour; a colour other than pure
    // red is still listed, with a suffix, so a wrong colour shows in the comparison instead of
    // passing silently.
    static QStringList RedValueRows(TMainWindow& window) {
        QStringList red;
        const QAbstractItemModel* model = Grid(window)->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            const QVariant colour =
                model->index(row, TFieldTableModel::ValueColumn).data(Qt::ForegroundRole);
            if (colour.isValid()) {
                const QString name =
                    model->index(row, TFieldTableModel::NameColumn).data().toString();
                red << (colour.value<QColor>() == QColor(255, 0, 0) ? name
                                                                    : name + " (not pure red)");
            }
        }
        return red;
    }
    // "Open...", and the file chosen in the open dialog once it shows.
    static void OpenThroughTheDialog(TMainWindow& window, const std::string& file) {
        // The dialog must already exist as a child of the window; the queued call runs only once
        // the event loop turns, which happens while the dialog is up after the click below.
        auto* dialog = window.findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
        // Passing the dialog as context drops the queued call if the dialog is destroyed first.
        QTimer::singleShot(0, dialog, [dialog, file] {
            dialog->selectFile(QString::fromStdString(file));
            static_cast<QDialog*>(dialog)->accept(); // as OK does
        });
        Button(window, "btnOpenFile")->click();
    }
    // Both events are sent synchronously and share the stack-held mime data, which outlives them
    // because sendEvent returns only after each is handled.
    static void Drop(TMainWindow& window, const QList<QUrl>& urls) {
        QMimeData mime;
        mime.setUrls(urls);
        // As a file manager's drag: it enters the window, then drops.
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(&window, &enter);
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&window, &drop);
    }

private slots:
    void init() {
        // A QTemporaryDir that could not be created would make every path below point nowhere, so
        // the test stops here.
        QVERIFY(FFolder.isValid());
        // Removes every entry, folders too, so each test begins with no field table, no settings
        // file and no image copies.
        for (const auto& entry : fs::directory_iterator(FFolder.path().toStdString())) {
            fs::remove_all(entry.path());
        }
    }

    void startFilesAreStampedBeforeTheWindowShows() {
        WriteStampTable();
        const std::string first = CopySample("first.jpg");
        const std::string second = CopySample("second.jpg");
        TMainWindow window(TablePath());
        // The answerer polls every 5 ms; an empty Texts list afterwards proves that no message box
        // opened during the batch.
        TMessageBoxAnswerer boxes;
        window.StampStartFiles({first, second});
        // StampStartFiles does its whole batch and returns before anything shows, so the window is
        // still hidden here.
        QVERIFY(!window.isVisible());
        QCOMPARE(boxes.Texts, QStringList());
        QCOMPARE(ReadField(first, "IPTCCity"), StampedCity);
        QCOMPARE(ReadField(second, "IPTCCity"), StampedCity);
        // The window shows the table as the last file left it.
        QCOMPARE(window.Table().FindRow("FullFileName")->Value, second);
        QCOMPARE(window.Table().FindRow("IPTCCity")->Value, StampedCity);
        QCOMPARE(RedValueRows(window), QStringList());
    }

    void aFailingFileEndsTheBatchInAMessageBoxAndTheProgramGoesOn() {
        WriteStampTable();
        const std::string notAnImage = Path("notes.txt");
        // The text file comes first: the batch stops at it, so after.jpg must come out byte for
        // byte as it went in.
        std::ofstream(notAnImage) << "not an image";
        const std::string after = CopySample("after.jpg");
        const std::string before = FileText(after);
        TMainWindow window(TablePath());
        TMessageBoxAnswerer boxes;
        window.StampStartFiles({notAnImage, after});
        QCOMPARE(boxes.Texts, QStringList{QStringLiteral("Unsupported graphic format")});
        // The file's name is in the box's informative text, not its main text, which stays the
        // fixed error message.
        QVERIFY(boxes.Details.constFirst().contains(QString::fromStdString(notAnImage)));
        QCOMPARE(FileText(after), before);

        // The window still works. Saving stamped values into a file that is
        // gone fails the same way and loses nothing; the next command runs.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const std::string gone = CopySample("gone.jpg");
        OpenThroughTheDialog(window, gone);
        QCOMPARE(window.Table().FindRow("FullFileName")->Value, gone);
        // The file is deleted after it was opened, so the table still holds its values while the
        // save below has nothing to write to.
        fs::remove(gone);
        Button(window, "btnCopyDefaults")->click();
        Button(window, "btnSaveFile")->click();
        // One box from the start batch plus one from the failed save: exactly two, and the window
        // stays open.
        QCOMPARE(boxes.Texts.size(), 2);
        QVERIFY(window.isVisible());
        QCOMPARE(window.Table().FindRow("IPTCCity")->Value, StampedCity);
        // The failed save keeps the stamped City as an unsaved edit, shown red, and Undo then
        // clears it without another box.
        QCOMPARE(RedValueRows(window), QStringList{QStringLiteral("IPTCCity")});
        Button(window, "btnUndo")->click();
        QCOMPARE(RedValueRows(window), QStringList());
        QCOMPARE(boxes.Texts.size(), 2);
    }

    void anExceptionInAnEventHandlerIsShownAndDoesNotLeaveTheLoop() {
        // A widget that throws from its event handler; the exception can reach a message box only
        // through the application object built in main.
        class TFaultyWidget : public QWidget {
        protected:
            bool event(QEvent* event) override {
                if (event->type() == QEvent::User) {
                    throw std::runtime_error("The handler failed");
                }
                return QWidget::event(event);
            }
        };
        TFaultyWidget widget;
        TMessageBoxAnswerer boxes;
        QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
        // QTRY_COMPARE keeps the event loop running until the posted event has been delivered and
        // the answerer has recorded the box, or until its timeout.
        QTRY_COMPARE(boxes.Texts, QStringList{QStringLiteral("The handler failed")});
    }

    // Each row runs the drop test once with that button as the answer to the question.
    void aDropAsksOnceAndYesStampsNoLoadsCancelLeavesAll_data() {
        QTest::addColumn<int>("answer");
        QTest::newRow("Yes") << int(QMessageBox::Yes);
        QTest::newRow("No") << int(QMessageBox::No);
        QTest::newRow("Cancel") << int(QMessageBox::Cancel);
    }
    void aDropAsksOnceAndYesStampsNoLoadsCancelLeavesAll() {
        QFETCH(int, answer);
        WriteStampTable();
        const std::string first = CopySample("first.jpg");
        const std::string second = CopySample("second.jpg");
        const std::string original = FileText(first);
        TMainWindow window(TablePath());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Dereferences the row's value, so the FullFileName row must already hold one when the
        // window starts.
        const std::string shownBefore = *window.Table().FindRow("FullFileName")->Value;
        TMessageBoxAnswerer boxes(static_cast<QMessageBox::StandardButton>(answer));
        // The spy catches the signal the window emits once it has dealt with a drop; wait returns
        // false if it does not come within ten seconds.
        QSignalSpy handled(&window, &TMainWindow::DroppedFilesHandled);
        // Only local files are taken from a drop.
        Drop(window, {QUrl::fromLocalFile(QString::fromStdString(first)),
                      QUrl(QStringLiteral("https://example.com/photo.jpg")),
                      QUrl::fromLocalFile(QString::fromStdString(second))});
        QVERIFY(handled.wait(10000));
        // Two local files and one web address, yet exactly one question.
        QCOMPARE(boxes.Texts, QStringList{QStringLiteral("Update multiple files?")});

        // Yes writes the City into both files; No loads them without writing, so the first file
        // stays byte for byte the same; Cancel does neither.
        const bool stamped = answer == QMessageBox::Yes;
        QCOMPARE(ReadField(first, "IPTCCity"), stamped ? StampedCity : "Zürich");
        QCOMPARE(ReadField(second, "IPTCCity"), stamped ? StampedCity : "Zürich");
        if (!stamped) {
            QCOMPARE(FileText(first), original);
        }
        const std::string shown = *window.Table().FindRow("FullFileName")->Value;
        // No still loads the files in order, so the last one, second, is shown; Cancel keeps what
        // the window showed before the drop.
        QCOMPARE(shown, answer == QMessageBox::Cancel ? shownBefore : second);
    }

    // No stamp table is written here: the window starts with none, and a drop holding only a web
    // address should neither ask nor signal.
    void aDropOfNoLocalFileAsksNothing() {
        TMainWindow window(TablePath());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TMessageBoxAnswerer boxes;
        QSignalSpy handled(&window, &TMainWindow::DroppedFilesHandled);
        Drop(window, {QUrl(QStringLiteral("https://example.com/photo.jpg"))});
        // The short wait has to run out, and the spy catch nothing, for the test to pass.
        QVERIFY(!handled.wait(200));
        QCOMPARE(boxes.Texts, QStringList());
    }

    void cancelStopsAManyFileBatchAfterTheFileAtHand() {
        WriteStampTable();
        std::vector<std::string> files;
        for (const char* name : {"1.jpg", "2.jpg", "3.jpg", "4.jpg", "5.jpg"}) {
            files.push_back(CopySample(name));
        }
        TMainWindow window(TablePath());
        TMessageBoxAnswerer boxes;
        // After the first file, the user presses Cancel; the batch waits for it.
        bool cancelled = false;
        // DirectConnection runs the lambda on the emitting side as soon as a file is done; only
        // the signal after the first file acts.
        connect(
            &window, &TMainWindow::BatchFileDone, &window,
            [&](qsizetype done, qsizetype) {
                if (done != 1) {
                    return;
                }
                // BlockingQueuedConnection makes the emitting side wait until the click has run on
                // the window's thread, so Cancel is pressed before the batch can go on to a second
                // file.
                QMetaObject::invokeMethod(
                    &window,
                    [&] {
                        auto* progress =
                            window.findChild<QProgressDialog*>(QStringLiteral("BatchProgress"));
                        // If no progress dialog named BatchProgress exists yet, nothing is clicked
                        // and cancelled stays false, which fails the check below.
                        if (progress != nullptr) {
                            progress->findChild<QPushButton*>()->click();
                            cancelled = true;
                        }
                    },
                    Qt::BlockingQueuedConnection);
            },
            Qt::DirectConnection);
        window.StampStartFiles(files);
        QVERIFY(cancelled);
        // Only the first of the five files carries the stamped City; files 2 to 5 keep the
        // sample's own value.
        QCOMPARE(ReadField(files[0], "IPTCCity"), StampedCity);
        for (std::size_t i = 1; i < files.size(); ++i) {
            QCOMPARE(ReadField(files[i], "IPTCCity"), "Zürich");
        }
        QCOMPARE(window.Table().FindRow("FullFileName")->Value, files[0]);
        QCOMPARE(boxes.Texts, QStringList());
    }

    void anEditedValueIsRedUntilUndoOrSave() {
        WriteStampTable();
        const std::string file = CopySample("photo.jpg");
        TMainWindow window(TablePath());
        // An empty list stamps nothing and opens no box.
        window.StampStartFiles({}); // nothing to do
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TMessageBoxAnswerer boxes;
        OpenThroughTheDialog(window, file);
        QCOMPARE(RedValueRows(window), QStringList());

        // Typed into the cell's multi-line editor; the list's lines get CR LF.
        QTableView* grid = Grid(window);
        const QModelIndex keywords =
            grid->model()->index(RowOf(window, "SDAKeywords"), TFieldTableModel::ValueColumn);
        grid->setCurrentIndex(keywords);
        grid->edit(keywords);
        auto* editor = grid->findChild<QPlainTextEdit*>(QStringLiteral("CellEditor"));
        QVERIFY(editor != nullptr);
        // The editor shows the stored keyword list with plain line breaks, one keyword a line and
        // a break after the last.
        QCOMPARE(editor->toPlainText(), QStringLiteral("lake\nmountains\n"));
        editor->setPlainText(QStringLiteral("lake\nsunset\n"));
        // Tab moves focus out of the editor, which commits the text; the table stores it with CR
        // LF breaks.
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(window.Table().FindRow("SDAKeywords")->Value, "lake\r\nsunset\r\n");
        QCOMPARE(RedValueRows(window), QStringList{QStringLiteral("SDAKeywords")});

        // An editor left as it was changes nothing.
        grid->edit(keywords);
        editor = grid->findChild<QPlainTextEdit*>(QStringLiteral("CellEditor"));
        // Leaving an unchanged editor must not add a row or clear the mark on the one already
        // edited.
        QTest::keyClick(editor, Qt::Key_Tab);
        QCOMPARE(RedValueRows(window), QStringList{QStringLiteral("SDAKeywords")});

        Button(window, "btnUndo")->click();
        QCOMPARE(RedValueRows(window), QStringList());

        // "<<" makes exactly the checked rows whose default differs red.
        Button(window, "btnCopyDefaults")->click();
        QCOMPARE(RedValueRows(window), QStringList{QStringLiteral("IPTCCity")});

        // The Name column is not editable: a renamed row would write elsewhere.
        const QModelIndex name =
            grid->model()->index(RowOf(window, "IPTCCity"), TFieldTableModel::NameColumn);
        // The flags are read from the model, so any view or delegate using it is kept from editing
        // names too.
        QVERIFY(!(grid->model()->flags(name) & Qt::ItemIsEditable));

        // A good save opens no box, clears every red mark and puts the stamped City into the file
        // on disk.
        Button(window, "btnSaveFile")->click();
        QCOMPARE(boxes.Texts, QStringList());
        QCOMPARE(RedValueRows(window), QStringList());
        QCOMPARE(ReadField(file, "IPTCCity"), StampedCity);
    }

    void theCheckedHeaderTogglesEveryRow() {
        WriteStampTable();
        TMainWindow window(TablePath());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView* grid = Grid(window);
        QHeaderView* header = grid->horizontalHeader();
        // Clicks the middle of a header section, in the coordinates of the header's viewport,
        // where sections are placed.
        const auto clickHeader = [header](int column) {
            const QPoint centre(header->sectionViewportPosition(column) +
                                    header->sectionSize(column) / 2,
                                header->height() / 2);
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, centre);
        };
        // Gathers the distinct Checked values over all rows, an empty optional counting as one of
        // its own; a single element means every row has the same mark.
        const auto marks = [&window] {
            std::set<std::optional<bool>> seen;
            for (const Core::TFieldRow& row : window.Table().Rows()) {
                seen.insert(row.Checked);
            }
            return seen;
        };
        // The cursor is on a checked row: every row is unchecked.
        const int city = RowOf(window, "IPTCCity");
        grid->setCurrentIndex(grid->model()->index(city, TFieldTableModel::NameColumn));
        QVERIFY(window.Table().Row(static_cast<std::size_t>(city)).IsChecked());
        // More than one distinct mark before the click shows the rows start mixed, so the
        // all-false result below comes from the click.
        QVERIFY(marks().size() > 1);
        clickHeader(TFieldTableModel::CheckedColumn);
        QCOMPARE(marks(), (std::set<std::optional<bool>>{false}));
        // A second click on the same header checks every row.
        clickHeader(TFieldTableModel::CheckedColumn);
        QCOMPARE(marks(), (std::set<std::optional<bool>>{true}));
        // Only the Checked column's header toggles: a click on the Name header leaves every mark
        // as it was.
        clickHeader(TFieldTableModel::NameColumn);
        QCOMPARE(marks(), (std::set<std::optional<bool>>{true}));

        // Space on a check box changes that row alone.
        grid->setCurrentIndex(grid->model()->index(city, TFieldTableModel::CheckedColumn));
        // Space toggles only the current row, so the set now holds both marks.
        QTest::keyClick(grid, Qt::Key_Space);
        QVERIFY(!window.Table().Row(static_cast<std::size_t>(city)).IsChecked());
        QCOMPARE(marks(), (std::set<std::optional<bool>>{true, false}));
    }

    void theSingleCellCopiesGoBothWaysOnTheSelectedRow() {
        WriteStampTable();
        // The window is never shown here; the buttons and the model work on a hidden window too.
        TMainWindow window(TablePath());
        QTableView* grid = Grid(window);
        const int city = RowOf(window, "IPTCCity");
        const int headline = RowOf(window, "IPTCHeadline");
        QAbstractItemModel* model = grid->model();
        // Gives the headline row a default that differs from its value, so the right-to-left copy
        // below has something visible to move.
        model->setData(model->index(headline, TFieldTableModel::DefaultValueColumn),
                       QStringLiteral("Storm"), Qt::EditRole);
        grid->setCurrentIndex(model->index(city, TFieldTableModel::ValueColumn));
        const auto cell = [&window](int row, Core::TFieldColumn column) {
            return window.Table().Row(static_cast<std::size_t>(row)).Text(column);
        };
        using Core::TFieldColumn;

        // ">": Value into DefaultValue, on the selected row only.
        const std::string cityValue = cell(city, TFieldColumn::fcValue);
        Button(window, "btnSingleCopyLeftToRight")->click();
        // The selected row's Value becomes its default; the headline's default, set above, is
        // untouched.
        QCOMPARE(cell(city, TFieldColumn::fcDefaultValue), cityValue);
        QCOMPARE(cell(headline, TFieldColumn::fcDefaultValue), "Storm");

        // "<": DefaultValue into Value, whatever the row's mark.
        grid->setCurrentIndex(model->index(headline, TFieldTableModel::NameColumn));
        // The headline row is unchecked, yet the single-cell copy still moves its default into its
        // value.
        QVERIFY(!window.Table().Row(static_cast<std::size_t>(headline)).IsChecked());
        Button(window, "btnSingleCopyRightToLeft")->click();
        QCOMPARE(cell(headline, TFieldColumn::fcValue), "Storm");
        QCOMPARE(cell(city, TFieldColumn::fcValue), cityValue);
        // The copied headline differs from what was loaded, so it alone is red; the City row keeps
        // its value.
        QCOMPARE(RedValueRows(window), QStringList{QStringLiteral("IPTCHeadline")});
    }

    void theSettingsAreWrittenAtExitAndRestoredAtStart() {
        WriteStampTable();
        const std::string file = CopySample("photo.jpg");
        // The settings file sits at a path derived from the table's path, in the same temporary
        // folder.
        const std::string iniPath = Core::WindowSettingsPath(TablePath());
        // A key of some other part of the program stays.
        std::ofstream(iniPath) << "[Other]\nKept=yes\n";
        {
            // The window lives in a block so it is closed and destroyed before the settings are
            // read; closing is when the settings and the field table are written.
            TMainWindow window(TablePath());
            window.setGeometry(120, 90, 640, 700);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            OpenThroughTheDialog(window, file);
            window.close();
        }
        const Core::TIniFile ini = Core::LoadIniFile(iniPath);
        const auto key = [&ini](const char* name) {
            return ini.Read("frmPictavo", name).value_or("<missing>");
        };
        QCOMPARE(key("ShowCmd"), "1");
        QCOMPARE(key("Flags"), "0");
        // NormPos is left, top, right and bottom: 120 + 640 = 760 and 90 + 700 = 790 from the
        // geometry set above.
        QCOMPARE(key("NormPos"), "120,90,760,790");
        QVERIFY(key("MinMaxPos") != "<missing>");
        QVERIFY(key("PixelsPerInch") != "<missing>");
        QCOMPARE(key("OpenDialog1_FileName"), file);
        QCOMPARE(key("OpenDialog1_InitialDir"), FFolder.path().toStdString());
        QVERIFY(key("OpenDialog1_DefaultExt") != "<missing>");
        QVERIFY(std::stoi(key("Panel2_Width")) > 0);
        // Writing the window's section keeps keys in other sections of the same file.
        QCOMPARE(ini.Read("Other", "Kept").value_or(""), "yes");
        // The field table was saved at exit too.
        QCOMPARE(*Core::LoadFieldTableFile(TablePath()).Table.FindRow("FullFileName")->Value, file);

        TMainWindow restored(TablePath());
        // A new window reads the same settings file at construction, before it is shown, so
        // geometry and the open dialog's folder and file are already restored.
        QCOMPARE(restored.geometry(), QRect(120, 90, 640, 700));
        auto* dialog = restored.findChild<QFileDialog*>(QStringLiteral("OpenDialog1"));
        QCOMPARE(dialog->directory().absolutePath(), FFolder.path());
        QCOMPARE(dialog->selectedFiles().value(0), QString::fromStdString(file));
    }

    // The README's picture, taken when PICTAVO_SCREENSHOT names a PNG file
    // (make screenshot): the window opened on a file stamped at start, with
    // one value edited by hand and not yet saved.
    void readmeScreenshot() {
        const QString target = qEnvironmentVariable("PICTAVO_SCREENSHOT");
        // Without the variable the test is skipped, so ordinary runs never write a picture.
        if (target.isEmpty()) {
            QSKIP("PICTAVO_SCREENSHOT names no file");
        }
        TFieldTable table;
        Core::LoadFile(table, CopySample("template.jpg"));
        for (const auto& [name, text, checked] :
             {std::tuple{"IPTCCity", "Lyon", true},
              {"IPTCCredit", "Pictavo Agency", true},
              {"IPTCSource", "Jane Doe Photography", true},
              {"IPTCCopyrightNotice", "© 2026 Jane Doe", false},
              {"SDAKeywords", "lake\r\nsunset\r\nLyon\r\n", true}}) {
            Core::TFieldRow* row = table.FindRow(name);
            row->DefaultValue = text;
            row->Checked = checked;
        }
        Core::SaveFieldTableFile(table, TablePath());

        TMainWindow window(TablePath());
        // The harbour copy is stamped at start and then shown, so the picture holds the written
        // values.
        window.StampStartFiles({CopySample("harbour.jpg")});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView* grid = Grid(window);
        const QModelIndex headline =
            grid->model()->index(RowOf(window, "IPTCHeadline"), TFieldTableModel::ValueColumn);
        // Setting a value by hand leaves it unsaved, so the headline shows red in the picture.
        grid->model()->setData(headline, QStringLiteral("Evening at the harbour"), Qt::EditRole);
        grid->setCurrentIndex(
            grid->model()->index(RowOf(window, "IPTCCity"), TFieldTableModel::ValueColumn));
        // The waits let layout and painting settle before scrolling and again before the grab, so
        // the picture is not half drawn.
        QTest::qWait(100);
        grid->scrollTo(
            grid->model()->index(RowOf(window, "IPTCObjectName"), TFieldTableModel::NameColumn),
            QAbstractItemView::PositionAtTop);
        QTest::qWait(100);
        // grab renders the window into a pixmap; a failed save of the PNG fails the test.
        QVERIFY(window.grab().save(target, "PNG"));
    }
};

} // namespace
} // namespace Pictavo::Gui::Testing

// The program's own application object, so the tests see its last guard
// against exceptions that would otherwise cross the event loop.
int main(int argc, char** argv) {
    // The program's application object must exist before any widget; it wraps event delivery,
    // which is what lets the exception test see a message box.
    Pictavo::Gui::TPictavoApplication application(argc, argv);
    Pictavo::Gui::Testing::TMainWindowTest test;
    // Runs every private slot, with init before each, and returns nonzero when any test fails.
    return QTest::qExec(&test, argc, argv);
}

#include "MainWindowTest.moc"
