/*
 * Supplies the words and numbers for a run that was asked to stop: it tells stopped outcomes from
 * the others, names what was left behind, and computes the status.
 */
#include "app/interruption.h"

#include "app/link_paths.h"
#include "app/link_texts.h"

bool IsStopped(TLinkOutcome outcome) {
    return outcome == TLinkOutcome::StoppedUnchanged ||
           outcome == TLinkOutcome::StoppedAfterChart || outcome == TLinkOutcome::StoppedAfterLink;
}

std::string StoppedText(TLinkOutcome outcome, const std::string& chart, TChartKind kind) {
    const std::string waiting = std::string(TransferFileName) + " still waits to be linked.";
    switch (outcome) {
    case TLinkOutcome::StoppedAfterChart:
        return std::string("Interrupted after ") + ChartFileName + " was written; " + waiting;
    case TLinkOutcome::StoppedAfterLink:
        // The chart's kind picks the file to name: GLXFER.CSV for an account list, otherwise
        // GLXFER.IIF.
        return "Interrupted after the link completed: import " +
               DeriveLinkPaths(chart, kind).Import + " in " + AccountingProgramName + ".";
    default:
        // Before a chart was chosen there is no transfer to speak of.
        return chart.empty() ? "Interrupted: nothing was changed."
                             : "Interrupted: nothing was changed; " + waiting;
    }
}

std::string ChartWrittenText() {
    return std::string(ChartFileName) + " was written already; " + TransferFileName +
           " still waits to be linked.\n";
}

// Signal 1 gives 129 and signal 15 gives 143, both clear of the program's own statuses 0 to 5.
int StoppedStatus(int signal) {
    return 128 + signal;
}
