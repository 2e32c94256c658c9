#include "fuzz/transfer_chart.h"

#include "jobs/account_index.h"

#include <array>
#include <memory>
#include <string>

namespace {

// As real charts have them: two accounts without a number, one number given to two accounts, and
// a number written with a leading zero, which every record's number loses.
constexpr std::array<TTransferAccount, 11> Accounts{{{"1000", "Checking"},
                                                     {"1200", "Accounts Receivable"},
                                                     {"4000", "Sales"},
                                                     {"4100", "Consulting Income"},
                                                     {"40000", "Reserve"},
                                                     {"A7", "Lettered"},
                                                     {"", "Petty Cash"},
                                                     {"", "Prepaid Insurance"},
                                                     {"6375", "Interest Expense:Mortgage"},
                                                     {"6375", "Travel & Ent:Meals"},
                                                     {"0610", "Postage"}}};

} // namespace

std::span<const TTransferAccount> TransferChartAccounts() {
    return Accounts;
}

void FillTransferChart() {
    AccountIndex = std::make_unique<TAccountIndex>();
    for (const TTransferAccount& account : Accounts) {
        std::string text(account.Number);
        text.append(1, '\t').append(account.Name);
        AccountIndex->Add(TAccountKey(std::move(text)));
    }
}
