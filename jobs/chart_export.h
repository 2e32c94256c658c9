#pragma once
// The first job of the link: reads the account section of a chart-of-accounts IIF file, or the
// accounts of an account list (jobs/account_list.h), into the account index and writes the
// accounts, in account order, as GLCOAT.DAT.

#include "jobs/account_list.h"
#include "jobs/iif_chart.h"
#include "jobs/transfer_job.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// GLCOAT.DAT's header holds the account count in six columns.
inline constexpr long long MaxChartAccounts = 999999;

// Told what the reading of the chart meets, line by line (counted from 1), for a caller that
// checks the chart rather than links it.
class TChartObserver {
public:
    // Told for an IIF chart only.
    virtual void SectionStarts(long long line, const TChartColumns& columns) = 0;
    // number is the account number as the index takes it.
    virtual void AccountRead(long long line, const TAccountLine& account,
                             std::string_view number) = 0;

protected:
    ~TChartObserver() = default;
};

// Destroyed as its own class and never derived from, so its destructor stays non-virtual.
class TChartExport final : public TTransferJob {
public:
    // Makes a new, empty program-wide account index.
    TChartExport(std::string sourcePath, std::string targetPath);
    // Leaves the index to the transfer import.
    ~TChartExport();

    // The chart's own message when it cannot be opened. 0 or -1.
    int OpenSource(const char* mode) override;

    // Reads the account section of the open source, or the rows of an account list, into the
    // index; a chart is an account list when a header row of one comes before any "!ACCNT"
    // line, among the first AccountListHeaderLines non-empty lines. The number of accounts
    // taken, also kept in ItemCount; 0 after reporting a failure.
    virtual long long ScanChart(TJobProgress* meter);
    // The 64 characters of the GLCOAT.DAT header line, dated today.
    virtual std::string FormatHeader();
    // The whole job: 0 on success, -1 after reporting a failure. A failed job leaves an earlier
    // GLCOAT.DAT exactly as it was.
    virtual int Run(TJobProgress* meter);

    long long NumberWidth = 0; // length of the longest account number taken
    TChartObserver* Observer = nullptr;
    TChartKind Kind = TChartKind::Iif; // what ScanChart found the chart to be

private:
    // Reads up to and including the "!ACCNT" line; false when the source has none.
    bool FindAccountSection(TJobProgress* meter, long long& lines, TChartColumns& columns);
    // Reads the section's accounts into the index; false after reporting too many of them.
    bool ReadAccounts(TJobProgress* meter, long long& lines, const TChartColumns& columns,
                      long long& accounts);
    // The rows behind the header of an account list; false after reporting a failure.
    bool ReadAccountList(TJobProgress* meter, long long& lines, long long& accounts);
    // The rest of a record whose quoted value holds a line break; false after reporting.
    bool ReadRestOfRecord(TJobProgress* meter, long long& lines, TCsvRecord& record);
    // No account was found: why, in the words that fit what the file holds.
    void FailNoAccounts();
    bool KeepAccount(const TAccountLine& account, long long line, long long& accounts);
    std::string_view TakeAccount(const TAccountLine& account);
    // The placeholder for the header, then every account line in index order. 0 or -1.
    int WriteAccounts(TJobProgress* meter);
    // Drops the unfinished GLCOAT.DAT after a reported failure, so an earlier one stays; -1.
    int Abandon();

    TAccountListColumns ListColumns;
    // The header row of some other report that the file starts with, for FailNoAccounts.
    std::optional<std::vector<std::string>> ForeignColumns;
};
