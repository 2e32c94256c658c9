#pragma once
// The small chart that the transfer harnesses check accounts against.

// Puts the accounts that the seed corpora book to in the account index; the fuzzer finds its way
// to them from there.
void FillTransferChart();
