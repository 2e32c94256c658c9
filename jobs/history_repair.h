#pragma once
// The link folders that a killed run left incomplete (jobs/link_history.h). A run keeps its link
// once GLXFER.IIF is in place and before it marks GLXFER.DAT: it makes the folder, then gives it
// each file by a hard link or a copy made under ".NAME.copy" and renamed. Killed in between, it
// leaves a folder that is empty, that holds only some of the files, or a part of a copy; and an
// older version's copy made under its final name could leave a 0-byte file behind a power cut.
//
// The next run that holds the directory, before it changes anything (and before it knows which
// kind of link it will make), finds such folders and
//   - removes what holds nothing (a temporary copy, a 0-byte file);
//   - completes a folder from the files in place when they are the ones it was made from: each
//     file the folder kept is the file in place (the same file, or a copy of the same bytes) and
//     the files in place were written in the order a run writes them, so no later run and no
//     other program has replaced one of them since;
//   - removes a folder that is then empty;
// and says in the log what it did. Anything else stays: a folder whose files are no longer in
// place still holds the only copy of its GLXFER.IIF, and a name that is not ours may be the
// user's. A complete folder is never touched.

#include "jobs/kept_file.h"
#include "jobs/link_history.h"

#include <string>
#include <string_view>
#include <vector>

// The files that a link folder keeps, in the order a run writes them: one list for each kind of
// link ({"GLCOAT.DAT", "GLXFER.IIF"}, {"GLCOAT.DAT", "GLXFER.CSV"}). A folder is repaired as the
// one kind that its names fit; one whose names fit none, or that could be completed as more than
// one, is not completed.
using TKeptFiles = std::vector<std::vector<std::string>>;

// Repairs the incomplete link folders of the history of `directory` (the chart's, ending with a
// separator, or empty). Returns one text for each folder it changed, saying what it did; a folder
// it could not change as it meant to is told too. Call it only while the directory's link lock is
// held.
std::vector<std::string> RepairLinkFolders(const std::string& directory, const TKeptFiles& kept);

// RepairLinkFolders on the chart's directory, each text then logged as a line of its own for
// the chart, before the run's own line.
void RepairHistory(TLinkHistory& history, const std::string& chart, const TKeptFiles& kept);
