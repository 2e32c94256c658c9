#include "tests/support/transfer_fixture.h"

namespace {

std::string Left(const std::string& text, std::size_t width) {
    return text.size() >= width ? text.substr(0, width)
                                : text + std::string(width - text.size(), ' ');
}

std::string Right(const std::string& text, std::size_t width) {
    return text.size() >= width ? text.substr(0, width)
                                : std::string(width - text.size(), ' ') + text;
}

} // namespace

std::string TransferRecord(const TTransferFields& f) {
    return Left(f.Date, 8) + Left(f.Account, 15) + Left(f.Memo, 30) + Right(f.Debit, 12) +
           Right(f.Credit, 12) + f.Type + Left(f.Invoice, 10) + Left(f.Payment, 10) +
           Left(f.Name, 15) + "   " + f.LineKind + std::string(9, ' ');
}

std::vector<std::string> BalancedTransaction(const TTransferFields& fields) {
    TTransferFields split = fields;
    split.Credit = fields.Debit;
    split.Debit = "";
    split.LineKind = '2';
    return {TransferRecord(fields), TransferRecord(split)};
}

std::string CountField(long long count) {
    const std::string digits = std::to_string(count);
    return std::string(6 - digits.size(), '0') + digits;
}

std::string TransferHeader(const std::string& countField, const std::string& origin) {
    return "GLXFER.DAT  12/15/26" + Left(countField, 6) + Left(origin, 72) + std::string(28, ' ');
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
        chart += "ACCNT\t" + name + "\t" + number + "\r\n";
    }
    return chart;
}
