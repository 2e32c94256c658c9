#pragma once
// How the last run ended; the terminal program turns it into its exit status. A run asked to
// stop ends at a safe point, and says what it left: no file changed, GLCOAT.DAT written while
// GLXFER.DAT still waits, or the whole link done.
enum class TLinkOutcome {
    NotRun,
    Cancelled,
    DialogFailed,
    JobFailed,
    NothingToImport,
    Completed,
    StoppedUnchanged,
    StoppedAfterChart,
    StoppedAfterLink
};
