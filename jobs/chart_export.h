#pragma once
// The first job of the link: reads the account section of a chart-of-accounts IIF file into the
// account index and writes the accounts, in account order, as GLCOAT.DAT.

#include "jobs/transfer_job.h"

#include <string>

class TChartExport : public TTransferJob {
public:
    // Makes a new, empty program-wide account index.
    TChartExport(std::string sourcePath, std::string targetPath);
    // Leaves the index to the transfer import.
    ~TChartExport();

    // Reads the account section of the open source into the index. The number of accounts
    // taken, also kept in ItemCount; 0 after reporting a failure.
    virtual long long ScanChart(TMeterDialog* meter);
    // The 64 characters of the GLCOAT.DAT header line, dated today.
    virtual std::string FormatHeader();
    // The whole job: 0 on success, -1 after reporting a failure.
    virtual int Run(TMeterDialog* meter);

    long long NumberWidth = 0; // length of the longest account number taken
};
