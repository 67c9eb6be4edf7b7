// A batch of files run off the GUI thread: the window keeps painting, a
// progress dialog offers Cancel, and the batch stops after the file it is
// working on when asked to.
#pragma once

#include "pictavo/core/Batch.h"

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace Pictavo::Gui {

struct TBackgroundBatch {
    QString Label; // "Stamping files..."
    std::size_t FileCount = 0;
    // Runs the batch on the table it is given (a copy of the window's).
    std::function<Core::TBatchSummary(Core::TFieldTable&, const Core::TFileDoneHandler&,
                                      std::stop_token)>
        Work;
    // Called on the batch's thread after each file; must not raise.
    std::function<void(const Core::TBatchProgress&)> OnFileDone;
};

struct TBackgroundOutcome {
    Core::TBatchSummary Summary;
    std::optional<Core::TFileResult> Failure; // the first file that failed
};

// A batch of more than this many files shows its progress at once; a
// smaller one only when it takes longer than a moment.
inline constexpr std::size_t FewFiles = 3;

// Returns when the batch has ended; the caller's thread handles events
// meanwhile. `table` then holds the table the batch left. What the batch
// raises before it starts is raised here, the table unchanged.
TBackgroundOutcome RunInBackground(QWidget* parent, Core::TFieldTable& table,
                                   const TBackgroundBatch& batch);

} // namespace Pictavo::Gui
