/*
 * Assembles transfer and chart fixtures as text: the GLXFER writers lay out the single records and
 * the header, TransferFile joins them with CR LF, and ChartFile builds its tab-separated rows
 * itself.
 */
#include "tests/support/transfer_fixture.h"

#include "jobs/glxfer_record.h"

std::string TransferRecord(const TTransferFields& f) {
    return WriteGlxferRecord({f.Date, f.Account, f.Memo, f.Debit, f.Credit, f.Type, f.Invoice,
                              f.Payment, f.Name, f.LineKind});
}

std::vector<std::string> BalancedTransaction(const TTransferFields& fields) {
    TTransferFields split = fields;
    // The amount changes sides, so the default debit "125.00" is balanced by a credit of "125.00".
    split.Credit = fields.Debit;
    split.Debit = "";
    split.LineKind = '2';
    return {TransferRecord(fields), TransferRecord(split)};
}

std::string CountField(long long count) {
    const std::string digits = std::to_string(count);
    // The count must fit in six characters, since the padding length is unsigned.
    return std::string(6 - digits.size(), '0') + digits;
}

std::string TransferHeader(const std::string& countField, const std::string& origin) {
    return WriteGlxferHeader("12/15/26", countField, origin);
}

std::string TransferFile(const std::string& countField, const std::vector<std::string>& records) {
    std::string file = TransferHeader(countField) + "\r\n";
    for (const std::string& record : records) {
        file += record + "\r\n";
    }
    return file;
}

std::string ChartFile(const std::vector<std::pair<std::string, std::string>>& numberAndName) {
    std::string chart = "!ACCNT\tNAME\tACCNUM\r\n";
    for (const auto& [number, name] : numberAndName) {
        // The pair holds the number first, the row the name: {"0004000", "Fees"} gives ACCNT,
        // Fees, 0004000.
        chart += "ACCNT\t" + name + "\t" + number + "\r\n";
    }
    return chart;
}
