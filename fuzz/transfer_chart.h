#pragma once
// The small chart that the transfer harnesses check accounts against.

#include <span>
#include <string_view>

struct TTransferAccount {
    std::string_view Number;
    std::string_view Name;
};

// The accounts that the seed corpora book to; the fuzzer finds its way to them from there, and
// the structure-aware mutator takes its account numbers, and their near misses, from here.
std::span<const TTransferAccount> TransferChartAccounts();

// Puts the chart's accounts in the account index.
void FillTransferChart();
