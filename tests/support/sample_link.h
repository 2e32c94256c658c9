#pragma once
// What the link writes for the shipped sample (examples/CHART.IIF and examples/GLXFER.DAT), the
// same for every program that runs it: GLCOAT.DAT after its dated header line, and GLXFER.IIF.

#include "tests/support/iif_assertions.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

inline std::string GlcoatLine(const std::string& number, const std::string& name) {
    std::string line = number + std::string(15 - number.size(), ' ') + name;
    return line + std::string(62 - line.size(), ' ') + "\r\n";
}

// The header line apart from its date and time (bytes 12 to 19), which are the run's.
inline constexpr const char* SampleChartHeaderName = "GLCOAT.DAT  ";
inline constexpr const char* SampleChartHeaderTail =
    "     8Intuit QuickBooks    4YY            \r\n";

inline std::string SampleChartLines() {
    return GlcoatLine("0030", "Opening Balance Equity") + GlcoatLine("1000", "Checking") +
           GlcoatLine("1200", "Accounts Receivable") + GlcoatLine("2000", "Accounts Payable") +
           GlcoatLine("4000", "Sales") + GlcoatLine("4100", "Consulting Income") +
           GlcoatLine("5000", "Cost of Services") + GlcoatLine("6100", "Office Supplies");
}

inline constexpr const char* SampleIif =
    "!TRNS\tTRNSID\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\r\n"
    "!SPL\tSPLID\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\r\n"
    "!ENDTRNS\r\n"
    "TRNS\t0\tINVOICE\t12/15/26\tAccounts Receivable\tSmith & Co\t125.00\t1001\tConsulting, "
    "December\r\n"
    "SPL\t1\tINVOICE\t12/15/26\tConsulting Income\tSmith & Co\t-125.00\t1001\tConsulting, "
    "December\r\n"
    "ENDTRNS\r\n"
    "TRNS\t2\tPAYMENT\t12/16/26\tChecking\tSmith & Co\t80.00\t501\tPayment received\r\n"
    "SPL\t3\tPAYMENT\t12/16/26\tAccounts Receivable\tSmith & Co\t-80.00\t501\tPayment received\r\n"
    "ENDTRNS\r\n"
    "TRNS\t4\tCREDIT MEMO\t12/17/26\tAccounts Receivable\tLee Partners\t-20.00\tCREDIT\tCourtesy "
    "discount\r\n"
    "SPL\t5\tCREDIT MEMO\t12/17/26\tConsulting Income\tLee Partners\t20.00\tCREDIT\tCourtesy "
    "discount\r\n"
    "ENDTRNS\r\n";

// The accounts of examples/CHART.IIF as the online edition's account list report gives them,
// saved as CSV: title lines, the header row with account numbers shown, and a footer.
inline constexpr const char* SampleAccountList =
    "Account List\r\n"
    "Example Books LLC\r\n"
    "\r\n"
    "Account #,Account,Type,Detail type,Description,Balance\r\n"
    "1000,Checking,Bank,Checking,Operating account,0.00\r\n"
    "1200,Accounts Receivable,Accounts receivable (A/R),Accounts Receivable (A/R),Open invoices,"
    "0.00\r\n"
    "2000,Accounts Payable,Accounts payable (A/P),Accounts Payable (A/P),Open bills,0.00\r\n"
    "30,Opening Balance Equity,Equity,Opening Balance Equity,,0.00\r\n"
    "4000,Sales,Income,Sales of Product Income,Product sales,\r\n"
    "4100,Consulting Income,Income,Service/Fee Income,Billable time,\r\n"
    "5000,Cost of Services,Cost of Goods Sold,Cost of labor - COS,,\r\n"
    "6100,Office Supplies,Expenses,Office/General Administrative Expenses,,\r\n"
    "\r\n"
    "\"Friday, December 18, 2026 09:12 AM GMT-05:00\"\r\n";

// GLXFER.CSV of the sample linked with the account list.
inline constexpr const char* SampleJournalCsv =
    "JournalNo,JournalDate,AccountName,Debits,Credits,Description,Name\r\n"
    "0,12/15/2026,Accounts Receivable,125.00,,\"1001 Consulting, December\",Smith & Co\r\n"
    "0,12/15/2026,Consulting Income,,125.00,\"1001 Consulting, December\",Smith & Co\r\n"
    "2,12/16/2026,Checking,80.00,,501 Payment received,Smith & Co\r\n"
    "2,12/16/2026,Accounts Receivable,,80.00,501 Payment received,Smith & Co\r\n"
    "4,12/17/2026,Accounts Receivable,,20.00,Courtesy discount,Lee Partners\r\n"
    "4,12/17/2026,Consulting Income,20.00,,Courtesy discount,Lee Partners\r\n";

// GLXFER.DAT as the link leaves it: its record count (bytes 20 to 25) zeroed.
inline std::string ConsumedTransfer(const std::string& waiting) {
    return waiting.substr(0, 20) + "000000" + waiting.substr(26);
}

// The folder holds what a good link of the sample leaves: GLCOAT.DAT, GLXFER.IIF and the
// transfer that was waiting, now marked.
inline void ExpectSampleLinked(const TTempDir& dir, const std::string& waiting) {
    const std::string chart = dir.Read("GLCOAT.DAT");
    ASSERT_EQ(chart.size(), 64u * 9);
    EXPECT_EQ(chart.substr(0, 12), SampleChartHeaderName);
    EXPECT_EQ(chart.substr(20, 44), SampleChartHeaderTail);
    EXPECT_EQ(chart.substr(64), SampleChartLines());
    EXPECT_EQ(dir.Read("GLXFER.IIF"), SampleIif);
    EXPECT_TRUE(PostsAsWritten(dir.Read("GLXFER.IIF")));
    EXPECT_EQ(dir.Read("GLXFER.DAT"), ConsumedTransfer(waiting));
}
