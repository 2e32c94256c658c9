#pragma once
// The check before a link: reads the chart and the transfer file exactly as the link would, with
// the jobs themselves, and lists every problem at once instead of stopping at the first. It
// writes, creates, locks and marks nothing.

#include "jobs/account_list.h"
#include "jobs/glxfer_conversion.h"

#include <string>
#include <vector>

struct TCheckProblem {
    std::string Path;
    long long Line = 0; // counted from 1 in its file; 0 for the whole file
    bool IsError = true;
    std::string Text;
};

struct TCheckResult {
    std::vector<TCheckProblem> Problems; // in the order of the files, then of their lines
    bool NothingToImport = false;        // the transfer's record count reads as 0
    long long Accounts = 0;
    TChartKind ChartKind = TChartKind::Iif; // which decides the file a link would write
    long long Records = 0;                  // record lines in the transfer file
    TTransferTotals Totals;

    bool HasErrors() const;
    bool HasWarnings() const;
};

TCheckResult CheckLink(const std::string& chartPath, const std::string& transferPath);

// "PATH:LINE: error: TEXT", or "PATH: error: TEXT" for a whole file.
std::string FormatProblem(const TCheckProblem& problem);
// The accounts, records, transactions, debit and credit totals, and how many problems; for an
// account list, also that a link writes GLXFER.CSV.
std::string FormatCheckSummary(const TCheckResult& result);
