/*
 * Runs a batch on a worker thread while the GUI thread spins a local event loop behind a modal
 * progress dialog. The worker acts on a copy of the table and queues each file's progress to the
 * dialog. Cancel or closing the dialog requests a stop through a stop_source, and the worker
 * queues the loop's quit when it ends. An exception from the batch is rethrown on the caller's
 * thread with the table unchanged; otherwise the copy replaces the table.
 */
#include "BatchRunner.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <exception>
#include <thread>

namespace Pictavo::Gui {

namespace {

// How long a batch of a few files runs before its progress shows.
constexpr int FewFilesShowAfterMs = 1000;

// Cancel asks the batch to stop and leaves the dialog up, saying so, until
// the file at hand is done; closing the dialog asks the same.
class TProgressDialog final : public QProgressDialog {
public:
    TProgressDialog(const QString& label, std::size_t files, QWidget* parent)
        : QProgressDialog(label, QStringLiteral("Cancel"), 0, static_cast<int>(files), parent) {
        setObjectName(QStringLiteral("BatchProgress"));
        setWindowTitle(QStringLiteral("Pictavo"));
        setWindowModality(Qt::ApplicationModal);
        setAutoClose(false);
        setAutoReset(false);
        // The default handler would reset and hide the dialog at once; the replacement only shows
        // that the batch is stopping and disables the button.
        disconnect(this, &QProgressDialog::canceled, this, &QProgressDialog::cancel);
        connect(this, &QProgressDialog::canceled, this, [this] {
            setLabelText(QStringLiteral("Stopping after the current file..."));
            if (auto* button = findChild<QPushButton*>()) {
                button->setEnabled(false);
            }
        });
    }

    // Escape arrives here and only asks the batch to stop instead of closing the dialog.
    void reject() override { emit canceled(); }

protected:
    void closeEvent(QCloseEvent* event) override {
        event->ignore();
        emit canceled();
    }
};

} // namespace

TBackgroundOutcome RunInBackground(QWidget* parent, Core::TFieldTable& table,
                                   const TBackgroundBatch& batch) {
    TProgressDialog dialog(batch.Label, batch.FileCount, parent);
    // With FewFiles at 3, a batch of 4 files shows progress at once, and one of 3 only after a
    // second.
    dialog.setMinimumDuration(batch.FileCount > FewFiles ? 0 : FewFilesShowAfterMs);
    dialog.setValue(0);

    std::stop_source stop;
    QObject::connect(&dialog, &QProgressDialog::canceled, [&stop] { stop.request_stop(); });

    QEventLoop loop;
    Core::TFieldTable working = table;
    TBackgroundOutcome outcome;
    std::exception_ptr failure;
    const auto onFileDone = [&](const Core::TFileResult& result,
                                const Core::TBatchProgress& progress) {
        // Only the first failed file is kept.
        if (result.Status == Core::TFileStatus::fsFailed && !outcome.Failure) {
            outcome.Failure = result;
        }
        if (batch.OnFileDone) {
            batch.OnFileDone(progress);
        }
        const int done = static_cast<int>(progress.Done);
        // This runs on the worker thread, so setValue is queued to the dialog's thread, with the
        // count captured by value.
        QMetaObject::invokeMethod(
            &dialog, [&dialog, done] { dialog.setValue(done); }, Qt::QueuedConnection);
    };
    {
        // The block ends the jthread's life, which joins it before failure, outcome and working
        // are read below.
        const std::jthread worker([&] {
            try {
                outcome.Summary = batch.Work(working, onFileDone, stop.get_token());
            } catch (...) {
                failure = std::current_exception();
            }
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        // Runs until the worker's queued quit, handling the dialog's events meanwhile.
        loop.exec();
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    // The worked copy replaces the table only when the batch did not throw.
    table = std::move(working);
    return outcome;
}

} // namespace Pictavo::Gui
