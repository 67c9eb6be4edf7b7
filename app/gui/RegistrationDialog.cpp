/*
 * Shows the image types that can be registered with the file manager as rows of check mark,
 * extension and description, all checked at first; rows can be added and deleted. RegisterTypes
 * sorts each row with a non-empty extension into Register when checked and into Remove when not.
 * It asks for confirmation when anything is to be registered and applies the change through a
 * registration object made by the factory at that moment. The dialog is accepted only when
 * applying succeeds; ForRunningProgram supplies a factory bound to the running program's path.
 */
#include "RegistrationDialog.h"

#include "ErrorReport.h"
#include "kestrix/platform/Environment.h"
#include "pictavo/core/ImageTypes.h"
#include "pictavo/core/Registration.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Pictavo::Gui {

namespace {

constexpr int Margin = 3;

QString JoinForUser(const std::vector<std::string>& extensions) {
    QStringList names;
    for (const std::string& extension : extensions) {
        names << QString::fromStdString(extension);
    }
    // Worked example: {"jpg", "tif"} becomes "jpg, tif" in the question.
    return names.join(QStringLiteral(", "));
}

} // namespace

TRegistrationDialog::TRegistrationDialog(TRegistrationFactory makeRegistration, QWidget* parent)
    : QDialog(parent), FMakeRegistration(std::move(makeRegistration)) {
    setObjectName(QStringLiteral("frmRegisterImageTypes"));
    setWindowTitle(QStringLiteral("Register Image Types"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(Margin, Margin, Margin, Margin);
    layout->setSpacing(2 * Margin);

    FGrid = new QTableWidget(0, 3, this);
    FGrid->setObjectName(QStringLiteral("Grid"));
    // Labels in the order Enabled, Extension, Description; AddRow and RegisterTypes address cells
    // through EnabledColumn, ExtensionColumn and DescriptionColumn.
    FGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Enabled"), QStringLiteral("Extension"), QStringLiteral("Description")});
    FGrid->verticalHeader()->hide();
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Every type starts checked, so registering without changes registers them all.
    for (const Core::TImageType& type : Core::RegistrableImageTypes()) {
        AddRow(QString::fromUtf8(type.Extension.data(), qsizetype(type.Extension.size())),
               QString::fromUtf8(type.Description.data(), qsizetype(type.Description.size())),
               true);
    }
    FGrid->resizeColumnsToContents();
    layout->addWidget(FGrid);

    auto* rowButtons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Add"), this);
    add->setObjectName(QStringLiteral("btnAddRow"));
    connect(add, &QPushButton::clicked, this, [this] {
        // The new row starts checked and empty with its extension open for editing; left empty,
        // RegisterTypes skips it.
        AddRow({}, {}, true);
        FGrid->editItem(FGrid->item(FGrid->rowCount() - 1, ExtensionColumn));
    });
    auto* remove = new QPushButton(QStringLiteral("Delete"), this);
    remove->setObjectName(QStringLiteral("btnDeleteRow"));
    connect(remove, &QPushButton::clicked, this, [this] {
        // currentRow is -1 with no current row, and then nothing is deleted.
        if (FGrid->currentRow() >= 0) {
            FGrid->removeRow(FGrid->currentRow());
        }
    });
    rowButtons->addWidget(add);
    rowButtons->addWidget(remove);
    rowButtons->addStretch();
    layout->addLayout(rowButtons);

    // Said before anything is registered: opening a registered file changes it.
    auto* warning = new QLabel(
        QStringLiteral("Opening a file of a checked type from the file manager stamps it: "
                       "Pictavo writes the checked defaults into the file. Unchecked types "
                       "are given back."),
        this);
    warning->setObjectName(QStringLiteral("Warning"));
    warning->setWordWrap(true);
    layout->addWidget(warning);

    auto* registerButton =
        new QPushButton(QStringLiteral("Register image types in the file manager"), this);
    registerButton->setObjectName(QStringLiteral("Button1"));
    connect(registerButton, &QPushButton::clicked, this, &TRegistrationDialog::RegisterTypes);
    layout->addWidget(registerButton);
    resize(360, 330);
}

TRegistrationDialog::TRegistrationFactory TRegistrationDialog::ForRunningProgram() {
    // The registration is made on each apply, not when the dialog is built.
    return [] { return Core::CreateImageTypeRegistration(Kestrix::Exif::GetExecutablePath()); };
}

void TRegistrationDialog::AddRow(const QString& extension, const QString& description,
                                 bool enabled) {
    const int row = FGrid->rowCount();
    FGrid->insertRow(row);
    auto* check = new QTableWidgetItem;
    // No ItemIsEditable: only the check box of this cell changes, while the extension and
    // description cells keep the default flags and can be typed into.
    check->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    check->setCheckState(enabled ? Qt::Checked : Qt::Unchecked);
    FGrid->setItem(row, EnabledColumn, check);
    FGrid->setItem(row, ExtensionColumn, new QTableWidgetItem(extension));
    FGrid->setItem(row, DescriptionColumn, new QTableWidgetItem(description));
}

void TRegistrationDialog::RegisterTypes() {
    Core::TRegistrationChange change;
    for (int row = 0; row < FGrid->rowCount(); ++row) {
        const QTableWidgetItem* extension = FGrid->item(row, ExtensionColumn);
        // Surrounding spaces are trimmed, so a row holding only spaces counts as empty.
        const QString text = extension ? extension->text().trimmed() : QString();
        if (text.isEmpty()) {
            continue; // a row added and left empty
        }
        const bool enabled = FGrid->item(row, EnabledColumn)->checkState() == Qt::Checked;
        (enabled ? change.Register : change.Remove).push_back(text.toStdString());
    }
    // Only registering asks first, and No is the default; a change that only removes types is
    // applied without a question.
    if (!change.Register.empty()) {
        QMessageBox question(QMessageBox::Question, QString::fromLatin1(ProgramTitle),
                             QStringLiteral("Open %1 files with Pictavo from the file manager?")
                                 .arg(JoinForUser(change.Register)),
                             QMessageBox::Yes | QMessageBox::No, this);
        question.setDefaultButton(QMessageBox::No);
        question.setInformativeText(
            QStringLiteral("Opening such a file stamps it: the checked defaults are written "
                           "into the file."));
        if (question.exec() != QMessageBox::Yes) {
            return;
        }
    }
    // On failure the dialog stays open with its rows as edited, so the user can change them and
    // try again.
    if (RunReported(this, [this, &change] { FMakeRegistration()->Apply(change); })) {
        accept();
    }
}

} // namespace Pictavo::Gui
