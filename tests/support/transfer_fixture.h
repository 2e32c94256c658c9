#pragma once
// Builds GLXFER.DAT and chart fixtures field by field, so a test says what it varies.

#include <string>
#include <vector>

struct TTransferFields {
    std::string Date = "12/15/26";
    std::string Account = "0004000";
    std::string Memo = "Consulting";
    std::string Debit = "125.00"; // right-aligned in its field, as the billing program writes it
    std::string Credit{};
    char Type = 'I';
    std::string Invoice = "1001";
    std::string Payment{};
    std::string Name = "Smith";
    char LineKind = '1';
};

// One 126-character record, without its line end.
std::string TransferRecord(const TTransferFields& fields);
// A TRNS record of these fields and the SPL record that balances it: the same fields with the
// debit as a credit, on line kind 2.
std::vector<std::string> BalancedTransaction(const TTransferFields& fields = {});
// A record count as the header's six-digit field: 42 gives "000042".
std::string CountField(long long count);
// The 126-character header with a record-count field of exactly six characters.
std::string TransferHeader(const std::string& countField, const std::string& origin = "K-W");
// A whole GLXFER.DAT: header and records, each ended with CR LF.
std::string TransferFile(const std::string& countField, const std::vector<std::string>& records);
// A chart of accounts in the plain layout: "!ACCNT\tNAME\tACCNUM", then "ACCNT\tname\tnumber" rows.
std::string ChartFile(const std::vector<std::pair<std::string, std::string>>& numberAndName);
