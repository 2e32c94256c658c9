#pragma once
// What the link says of a record that it refuses: the first line names the transfer file, as
// every failure of the import does, and the second says which record and why. The check lists
// the second lines, so that the two say the same in the same words.

#include "jobs/glxfer_conversion.h"

#include <string>

class TAccountIndex;

struct TProblemText {
    std::string FirstLine; // names the transfer file
    std::string Detail;    // names the record; ends with a line end, like FirstLine
};

// index, when there is one, names the accounts that an ambiguous number could mean.
TProblemText DescribeProblem(const TRecordProblem& problem, const std::string& transferPath,
                             const std::string& chartPath, const TAccountIndex* index);

// The line of GLXFER.DAT that the problem is about, counted from 1: the header is line 1.
long long ProblemLine(const TRecordProblem& problem);
