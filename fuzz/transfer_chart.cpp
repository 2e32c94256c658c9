#include "fuzz/transfer_chart.h"

#include "jobs/account_index.h"

#include <memory>

void FillTransferChart() {
    AccountIndex = std::make_unique<TAccountIndex>();
    for (const char* account : {"1000\tChecking", "1200\tAccounts Receivable", "4000\tSales",
                                "4100\tConsulting Income", "40000\tReserve", "A7\tLettered"}) {
        AccountIndex->Add(TAccountKey(account));
    }
}
