#pragma once
// The lines of GLXFER.IIF, the transaction file that the accounting program imports: three
// header lines naming the columns, one tab-separated line per transfer record, and an ENDTRNS
// line that closes each transaction. Every line ends with CR LF.

#include <string>
#include <string_view>

inline constexpr std::string_view IifHeaderLines =
    "!TRNS\tTRNSID\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\r\n"
    "!SPL\tSPLID\tTRNSTYPE\tDATE\tACCNT\tNAME\tAMOUNT\tDOCNUM\tMEMO\r\n"
    "!ENDTRNS\r\n";
inline constexpr std::string_view IifEndTransaction = "ENDTRNS\r\n";

// The columns of one transaction line. The views must live until the line is appended.
struct TIifLine {
    std::string_view RowType;
    long long Id = 0;
    std::string_view TransactionType;
    std::string_view Date;
    std::string_view Account;
    std::string_view Name;
    // The debit text as it stands, or the credit text, which is written negated.
    std::string_view Amount;
    bool IsCredit = false;
    std::string_view DocumentNumber;
    std::string_view Memo;
};

// Appends the line with its CR LF; allocates only when the string's capacity is too small.
// Tabs, CRs and LFs inside a value become spaces so that no value can shift a column or start
// a line of its own.
void AppendIifLine(std::string& out, const TIifLine& line);
