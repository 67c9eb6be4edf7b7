// The registration dialog driven as a user drives it, on Qt's offscreen
// platform, registering into scratch desktop folders: its five rows, the
// question that says opening stamps, errors shown with the dialog left open,
// and the main window's button that shows it.
#include "RegistrationDialog.h"

#include "ErrorReport.h"
#include "GuiTestSupport.h"
#include "MainWindow.h"
#include "pictavo/core/FreedesktopRegistration.h"

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace Pictavo::Gui::Testing {
namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes into a string. A file that cannot be opened gives an empty
// string, because the failed stream yields an empty iterator range.
std::string FileText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TRegistrationDialogTest : public QObject {
    Q_OBJECT

private:
    // One temporary folder serves the whole test object. init empties it before each test
    // function, so no test sees another test's files.
    QTemporaryDir FFolder;

    fs::path Folder() const { return FFolder.path().toStdString(); }
    Core::TFreedesktopSite Site() const {
        // The data and configuration roots both lie inside the scratch folder, so registering
        // writes under it and not under the user's real desktop folders.
        return {(Folder() / "data").string(), (Folder() / "config").string(), "/usr/bin/pictavo"};
    }
    TRegistrationDialog::TRegistrationFactory Factory() const {
        // The lambda captures a copy of the site by value. Each call makes a fresh registration
        // object for the dialog.
        return [site = Site()] { return std::make_unique<Core::TFreedesktopRegistration>(site); };
    }
    // Found by object name, so every helper depends on the dialog naming its table "Grid".
    static QTableWidget* Grid(QDialog& dialog) {
        return dialog.findChild<QTableWidget*>(QStringLiteral("Grid"));
    }
    // QVERIFY in a void helper only returns from this helper on failure. QtTest records the
    // failure, but the calling test goes on running.
    static void Press(QDialog& dialog, const char* name) {
        auto* button = dialog.findChild<QPushButton*>(QString::fromLatin1(name));
        QVERIFY(button != nullptr);
        button->click();
    }
    // Reads one column from top to bottom. Enabled cells hold a check box, not text, so each
    // becomes "1" or "0" from its check state; five checked rows give {"1","1","1","1","1"}.
    static QStringList Column(QDialog& dialog, int column) {
        QStringList texts;
        for (int row = 0; row < Grid(dialog)->rowCount(); ++row) {
            const QTableWidgetItem* item = Grid(dialog)->item(row, column);
            texts << (column == TRegistrationDialog::EnabledColumn
                          ? QString::number(item->checkState() == Qt::Checked)
                          : item->text());
        }
        return texts;
    }

private slots:
    // QtTest runs this before every test function.
    void init() {
        QVERIFY(FFolder.isValid());
        // Removes each entry but keeps the folder itself, which the QTemporaryDir owns and deletes
        // at the end.
        for (const auto& entry : fs::directory_iterator(Folder())) {
            fs::remove_all(entry.path());
        }
    }

    // The dialog is never shown here: its rows and labels already exist once it is constructed.
    void itStartsWithTheFiveTypesCheckedAndSaysOpeningStamps() {
        TRegistrationDialog dialog(Factory());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Register Image Types"));
        QCOMPARE(Column(dialog, TRegistrationDialog::ExtensionColumn),
                 QStringList({".jpg", ".jpeg", ".psd", ".tif", ".tiff"}));
        QCOMPARE(Column(dialog, TRegistrationDialog::DescriptionColumn),
                 QStringList(
                     {"JPEG image", "JPEG image", "PhotoShop Image", "TIFF image", "TIFF image"}));
        QCOMPARE(Column(dialog, TRegistrationDialog::EnabledColumn),
                 QStringList({"1", "1", "1", "1", "1"}));
        const auto* warning = dialog.findChild<QLabel*>(QStringLiteral("Warning"));
        QVERIFY(warning != nullptr && warning->text().contains(QStringLiteral("stamps it")));
    }

    void yesRegistersTheCheckedTypesAndGivesBackTheOthersNoWritesNothing() {
        TRegistrationDialog dialog(Factory());
        dialog.show();
        // Row 2 is .psd in the starting order. Unchecking it leaves .jpg, .jpeg, .tif and .tiff in
        // the question.
        Grid(dialog)->item(2, TRegistrationDialog::EnabledColumn)->setCheckState(Qt::Unchecked);
        // From here on, message boxes are answered No. The assertions below read what the answerer
        // collected in Texts and Details.
        TMessageBoxAnswerer boxes(QMessageBox::No);
        Press(dialog, "Button1");
        QCOMPARE(boxes.Texts, QStringList({"Open .jpg, .jpeg, .tif, .tiff files with Pictavo "
                                           "from the file manager?"}));
        QVERIFY(boxes.Details.constFirst().contains(QStringLiteral("stamps it")));
        // Answering No writes nothing: the data folder is not even created.
        QVERIFY(!fs::exists(Folder() / "data"));
        QVERIFY(dialog.isVisible());

        // The same answerer now answers Yes, so the second press registers and accepts the dialog.
        boxes.SetAnswer(QMessageBox::Yes);
        Press(dialog, "Button1");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        // Only the JPEG and TIFF types reach the entry. Each MIME type appears once, even though
        // two extensions map to it.
        QCOMPARE(Core::ReadEntryMimeTypes(FileText(Site().DesktopEntryPath())),
                 std::vector<std::string>({"image/jpeg", "image/tiff"}));
        QCOMPARE(FileText(Site().MimeAppsPath()),
                 std::string("[Default Applications]\nimage/jpeg=pictavo.desktop;\n"
                             "image/tiff=pictavo.desktop;\n"));
    }

    // Two rows: an added extension that is no image type, and a valid extension that fails when
    // its folder is made.
    void aFailureIsShownAndTheDialogStaysOpen_data() {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("message");
        QTest::newRow("no image type")
            << "png"
            << "\"png\" is not an image type Pictavo reads: .jpg, .jpeg, .tif, .tiff or .psd";
        // ".jpg" is valid, so this row reaches the write and fails on the configuration path. Only
        // the start of the message is fixed.
        QTest::newRow("folder cannot be made") << ".jpg"
                                               << "Cannot create";
    }
    void aFailureIsShownAndTheDialogStaysOpen() {
        QFETCH(QString, extension);
        QFETCH(QString, message);
        // A file where the configuration folder should be.
        std::ofstream(Folder() / "config") << "not a folder";
        TRegistrationDialog dialog(Factory());
        dialog.show();
        // Adds a sixth row, index 5, after the five defaults.
        Press(dialog, "btnAddRow");
        Grid(dialog)->item(5, TRegistrationDialog::ExtensionColumn)->setText(extension);
        TMessageBoxAnswerer boxes(QMessageBox::Yes);
        Press(dialog, "Button1");
        // The dialog does not close on a failure. It shows the error as a second box.
        QCOMPARE(boxes.Texts.size(), 2); // the question, then the failure
        QVERIFY2(boxes.Texts.constLast().startsWith(message), qPrintable(boxes.Texts.constLast()));
        QVERIFY(dialog.isVisible());
        // The file standing where the configuration folder should be is left exactly as it was.
        QCOMPARE(FileText(Folder() / "config"), std::string("not a folder"));
    }

    void theMainWindowsButtonShowsIt() {
        TMainWindow window((Folder() / "Pictavo.dat").string());
        auto* button = window.findChild<QPushButton*>(QStringLiteral("btnRegister"));
        // The button stays disabled until a dialog has been given to the window.
        QVERIFY(!button->isEnabled());
        // The dialog is parented to the window, so the window deletes it.
        auto* dialog = new TRegistrationDialog(Factory(), &window);
        window.SetRegistrationDialog(dialog);
        QVERIFY(button->isEnabled());
        bool shown = false;
        // A zero-delay timer only runs once an event loop turns. So shown can be true at the check
        // below only if the click opened the dialog in its own modal loop. Rejecting the dialog
        // ends that loop, so click() returns.
        QTimer::singleShot(0, dialog, [dialog, &shown] {
            shown = dialog->isVisible() && dialog->isModal();
            dialog->reject(); // closed without the button: nothing registered
        });
        button->click();
        QVERIFY(shown);
        QVERIFY(!fs::exists(Folder() / "data"));
    }
};

} // namespace
} // namespace Pictavo::Gui::Testing

int main(int argc, char** argv) {
    // The application object must exist before any widget is made. qExec then runs init before
    // each private slot in turn.
    Pictavo::Gui::TPictavoApplication application(argc, argv);
    Pictavo::Gui::Testing::TRegistrationDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "RegistrationDialogTest.moc"
