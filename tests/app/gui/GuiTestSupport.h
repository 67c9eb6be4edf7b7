// Helpers shared by the Qt Tests of the desktop program's windows.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>

namespace Pictavo::Gui::Testing {

// Answers every message box that opens with `answer` and keeps what it said.
class TMessageBoxAnswerer {
public:
    explicit TMessageBoxAnswerer(QMessageBox::StandardButton answer = QMessageBox::Ok)
        : FAnswer(answer) {
        QObject::connect(&FTimer, &QTimer::timeout, [this] { AnswerOpenBoxes(); });
        FTimer.start(5);
    }
    void SetAnswer(QMessageBox::StandardButton answer) { FAnswer = answer; }
    QStringList Texts;
    QStringList Details;

private:
    void AnswerOpenBoxes() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(widget);
            if (box == nullptr || !box->isVisible() || box->property("answered").toBool()) {
                continue;
            }
            box->setProperty("answered", true);
            Texts << box->text();
            Details << box->informativeText();
            QAbstractButton* button = box->button(FAnswer);
            if (button == nullptr) {
                button = box->buttons().constFirst();
            }
            button->click();
        }
    }
    QMessageBox::StandardButton FAnswer;
    QTimer FTimer;
};

} // namespace Pictavo::Gui::Testing
