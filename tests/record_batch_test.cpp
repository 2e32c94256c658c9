// Records converted in batches on several threads must give exactly what converting them one
// at a time gives: the same GLXFER.IIF (or GLXFER.CSV) byte for byte, the same failure with the
// same record number, the same GLXFER.DAT afterwards and the same progress, wherever a chunk
// happens to begin or end: at a TRNS record or inside a transaction, before a refused record or
// with it.

#include "jobs/account_index.h"
#include "jobs/decimal.h"
#include "jobs/transfer_import.h"
#include "jobs/worker_pool.h"
#include "progress/meter_dialog.h"
#include "resources/program_resources.h"
#include "system/system.h"
#include "tests/support/iif_assertions.h"
#include "tests/support/one_processor.h"
#include "tests/support/recording_backend.h"
#include "tests/support/recording_meter.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"

#include <gtest/gtest.h>

#include <cmath>

#include <atomic>
#include <climits>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

const char* const ChartKeys[] = {"4000\tSales",
                                 "123\tCash",
                                 "100\tKept zeros",
                                 "5000\tCost of goods",
                                 "123456789012345\tLong number",
                                 "42\tOne",
                                 "042\tOther"};
const char* const RecordAccounts[] = {"0004000", "123", "0000100", "5000", "123456789012345"};

void FillIndex() {
    AccountIndex = std::make_unique<TAccountIndex>();
    for (const char* key : ChartKeys) {
        AccountIndex->Add(TAccountKey(key));
    }
}

// Sets the TRNS record of each transaction to the amount that balances its SPL records: one that
// sums to zero gets a TRNS line of 0.00, or, every fifth whose SPL lines have no amounts either,
// no amount at all, and is left out.
void Balance(std::vector<TTransferFields>& records) {
    const auto cents = [](const std::string& text) {
        return text.empty() ? 0LL : std::llround(std::stod(text) * 100);
    };
    for (std::size_t first = 0; first < records.size();) {
        std::size_t end = first + 1;
        long long sum = 0;
        bool amounts = false;
        for (; end < records.size() && records[end].LineKind != '1'; ++end) {
            const TTransferFields& split = records[end];
            const long long amount =
                cents(split.Debit) != 0 ? cents(split.Debit) : -cents(split.Credit);
            sum += amount;
            amounts = amounts || amount != 0;
        }
        TTransferFields& trns = records[first];
        const bool zero = !amounts && first % 5 == 0;
        trns.Debit = sum == 0 ? "" : FormatCents(-sum);
        trns.Credit = sum == 0 && !zero ? "0.00" : "";
        first = end;
    }
}

// Records of every kind: transactions of one to four lines, every type letter, debits,
// credits, zero and blank amounts, blank names, values that hold a CR.
std::vector<std::string> Records(int count, int everyTrns = 0) {
    std::vector<TTransferFields> all;
    for (int i = 0; i < count; ++i) {
        TTransferFields fields;
        fields.LineKind = everyTrns > 0 ? (i % everyTrns == 0 ? '1' : '2')
                                        : (i % 4 == 0 || i % 7 == 3 ? '1' : '2');
        fields.Type = "ICPJ"[i % 4];
        fields.Account = RecordAccounts[i % 5];
        fields.Debit = i % 3 == 0 ? "" : (i % 5 == 0 ? "0.00" : std::to_string(i % 1000) + ".25");
        fields.Credit =
            i % 3 == 0 ? (i % 2 == 0 ? "-" : "") + std::to_string(i % 1000) + ".50" : "";
        fields.Name = i % 6 == 0 ? "" : "Client " + std::to_string(i);
        fields.Memo = i % 11 == 0 ? "memo\rwith CR" : "memo " + std::to_string(i);
        fields.Invoice = std::to_string(1000 + i);
        fields.Payment = std::to_string(2000 + i);
        all.push_back(fields);
    }
    Balance(all);
    std::vector<std::string> records;
    for (const TTransferFields& fields : all) {
        records.push_back(TransferRecord(fields));
    }
    return records;
}

// The record at `at` with one field changed, for a fixture that the conversion refuses there.
std::string Changed(int count, std::size_t at, const std::function<void(std::string&)>& change) {
    std::string record = Records(count)[at];
    change(record);
    return record;
}

// A GLXFER.DAT whose header announces count records; each record ends as lineEnd says.
std::string Dat(long long count, const std::vector<std::string>& records,
                const std::function<std::string(std::size_t)>& lineEnd) {
    std::string dat = TransferHeader(CountField(count)) + "\r\n";
    for (std::size_t i = 0; i < records.size(); ++i) {
        dat += records[i] + lineEnd(i);
    }
    return dat;
}

std::string CrLf(std::size_t) {
    return "\r\n";
}

std::string Alternating(std::size_t i) {
    return i % 2 == 0 ? "\r\n" : "\n";
}

std::string Dat(const std::vector<std::string>& records) {
    return Dat(static_cast<long long>(records.size()), records, CrLf);
}

std::vector<std::string> With(std::vector<std::string> records, std::size_t at,
                              std::string record) {
    records[at] = std::move(record);
    return records;
}

std::string UnknownAccountRecord() {
    return TransferRecord({.Account = "777"});
}

// An SPL record of 0.00, so that only its account can be refused.
std::string AmbiguousAccountRecord() {
    return TransferRecord({.Account = "0000042", .Debit = "0.00", .LineKind = '2'});
}

struct TBatchCase {
    const char* Name;
    std::function<std::string()> Dat;
};

void PrintTo(const TBatchCase& c, std::ostream* out) {
    *out << c.Name;
}

const TBatchCase Cases[] = {
    {"CrLf", [] { return Dat(Records(40)); }},
    {"Lf", [] { return Dat(40, Records(40), [](std::size_t) { return "\n"; }); }},
    {"MixedLineEnds",
     [] {
         return Dat(40, Records(40),
                    [](std::size_t i) { return i == 13 || i == 27 ? "\n" : "\r\n"; });
     }},
    {"AlternatingLineEnds", [] { return Dat(40, Records(40), Alternating); }},
    {"RunsOfEitherLineEnd",
     [] { return Dat(40, Records(40), [](std::size_t i) { return i % 7 < 3 ? "\n" : "\r\n"; }); }},
    // Reading line by line takes one CR as the line end: the record keeps the CR before it.
    {"CrAtTheEndOfARecordBeforeCrLf",
     [] {
         std::string record = Records(40)[4];
         record.back() = '\r';
         return Dat(40, With(Records(40), 4, record), Alternating);
     }},
    {"CrBeforeTheLfOfAnAlternatingRecord",
     [] {
         std::string record = Records(20)[19];
         record.back() = '\r';
         return Dat(40, With(Records(40), 19, record), Alternating);
     }},
    {"CrAndNoLfBehindARecord",
     [] { return Dat(40, Records(40), [](std::size_t i) { return i == 14 ? "\r" : "\r\n"; }); }},
    {"LastRecordWithoutLineEnd",
     [] { return Dat(40, Records(40), [](std::size_t i) { return i == 39 ? "" : "\r\n"; }); }},
    {"EmptyLinesAndCtrlZAtTheEnd",
     [] {
         return Dat(Records(40)) + "\r\n\n\r\n\x1a"
                                   "after";
     }},
    {"CtrlZAmongTheRecords",
     [] {
         return Dat(40, Records(40), [](std::size_t i) { return i == 20 ? "\r\n\x1a" : "\r\n"; });
     }},
    {"FewerRecordsThanAnnounced", [] { return Dat(45, Records(40), CrLf); }},
    {"MoreRecordsThanAnnounced", [] { return Dat(30, Records(40), CrLf); }},
    {"ShortFirstRecord", [] { return Dat(With(Records(40), 0, Records(1)[0].substr(0, 100))); }},
    {"ShortSecondRecord", [] { return Dat(With(Records(40), 1, Records(2)[1].substr(0, 125))); }},
    {"ShortRecordInTheMiddle",
     [] { return Dat(With(Records(40), 16, Records(17)[16].substr(0, 60))); }},
    {"ShortLastRecord", [] { return Dat(With(Records(40), 39, Records(40)[39].substr(0, 90))); }},
    {"LongRecord", [] { return Dat(With(Records(40), 17, Records(18)[17] + "1234")); }},
    {"LineEndInsideARecord",
     [] {
         std::string record = Records(10)[9];
         record[60] = '\n';
         return Dat(With(Records(40), 9, record));
     }},
    {"CrBeforeTheLfOfARecord",
     [] {
         std::string record = Records(23)[22];
         record.back() = '\r';
         return Dat(40, With(Records(40), 22, record), [](std::size_t) { return "\n"; });
     }},
    {"EmptyLineAmongTheRecords",
     [] {
         return Dat(40, Records(40), [](std::size_t i) { return i == 11 ? "\r\n\r\n" : "\r\n"; });
     }},
    {"UnknownAccountFirst", [] { return Dat(With(Records(40), 0, UnknownAccountRecord())); }},
    {"UnknownAccountLater", [] { return Dat(With(Records(40), 25, UnknownAccountRecord())); }},
    {"UnknownAccountBeforeAShortRecord",
     [] { return Dat(With(With(Records(40), 8, UnknownAccountRecord()), 30, "too short")); }},
    {"ShortRecordBeforeAnUnknownAccount",
     [] { return Dat(With(With(Records(40), 8, "too short"), 30, UnknownAccountRecord())); }},
    {"UnbalancedLater",
     [] {
         return Dat(With(Records(40), 26, Changed(40, 26, [](std::string& r) { r[64] = '7'; })));
     }},
    {"AmountNoPlainDecimalLater",
     [] {
         return Dat(With(Records(40), 22, Changed(40, 22, [](std::string& r) { r[62] = ','; })));
     }},
    {"OtherLineKindLater",
     [] {
         return Dat(With(Records(40), 30, Changed(40, 30, [](std::string& r) { r[116] = '3'; })));
     }},
    {"SplitWithoutTrnsLater",
     [] {
         return Dat(With(Records(40), 32, Changed(40, 32, [](std::string& r) {
                             r.replace(53, 24, std::string(24, ' '));
                         })));
     }},
    {"AmbiguousAccountLater", [] { return Dat(With(Records(40), 18, AmbiguousAccountRecord())); }},
    {"ManyRecords", [] { return Dat(Records(20000)); }},
    {"ManyLongTransactions", [] { return Dat(Records(20000, 700)); }},
    {"OneTransaction", [] { return Dat(Records(20000, 20000)); }},
    {"ManyRecordsAlternating", [] { return Dat(20000, Records(20000), Alternating); }},
};

// What a run leaves behind and says.
struct TOutcome {
    int Result = 0;
    std::string ErrorText;
    std::string Iif; // or GLXFER.CSV
    std::string DatAfter;
    std::string Listing;
    std::vector<long long> Positions;
};

TOutcome Import(const std::string& dat, const TBatchSettings& batching,
                TOutputFormat format = TOutputFormat::Iif) {
    const char* target = format == TOutputFormat::Iif ? "GLXFER.IIF" : "GLXFER.CSV";
    TTempDir dir;
    dir.Write("GLXFER.DAT", dat);
    dir.Write(target, "earlier target\r\n");
    TRecordingBackend ui;
    RegisterProgramResources();
    TRecordingMeter meter;
    FillIndex();
    TOutcome outcome;
    {
        TTransferImport job(dir.File("GLXFER.DAT"), dir.File(target));
        job.Batching = batching;
        job.Format = format;
        outcome.Result = job.Run(&meter);
        // Each run has its own directory; the text names the file by its place in it.
        outcome.ErrorText = job.LastError().text;
        for (std::size_t at; (at = outcome.ErrorText.find(dir.Path())) != std::string::npos;) {
            outcome.ErrorText.replace(at, dir.Path().size(), "DIR");
        }
    }
    outcome.Iif = dir.Read(target);
    outcome.DatAfter = dir.Read("GLXFER.DAT");
    outcome.Listing = dir.Listing();
    outcome.Positions = meter.Positions;
    return outcome;
}

TBatchSettings OneAtATime() {
    TBatchSettings settings;
    settings.MinRecords = LLONG_MAX;
    return settings;
}

// Chunks of one record, of two, of three, of eight, of about a hundred, of the usual size and of
// more than a whole test transfer, on up to three helpers; and the usual chunks on the calling
// thread alone.
std::vector<TBatchSettings> Batchings() {
    std::vector<TBatchSettings> batchings;
    for (const std::size_t bytes : {1u, 200u, 300u, 1030u, 12800u, 256u << 10, 4u << 20}) {
        TBatchSettings settings;
        settings.BatchBytes = bytes;
        settings.Helpers = 3;
        settings.MinRecords = 0;
        batchings.push_back(settings);
    }
    TBatchSettings alone;
    alone.Helpers = 0;
    alone.MinRecords = 0;
    batchings.push_back(alone);
    return batchings;
}

void ExpectSameOutcome(const TOutcome& batched, const TOutcome& expected) {
    EXPECT_EQ(batched.Result, expected.Result);
    EXPECT_EQ(batched.ErrorText, expected.ErrorText);
    EXPECT_TRUE(batched.Iif == expected.Iif) << "GLXFER.IIF differs";
    EXPECT_EQ(batched.DatAfter, expected.DatAfter);
    EXPECT_EQ(batched.Listing, expected.Listing);
    EXPECT_TRUE(batched.Positions == expected.Positions) << "the progress differs";
}

// GLXFER.CSV is refused where GLXFER.IIF is, and holds the same transactions.
void ExpectBatchesGiveWhatOneAtATimeGives(const std::string& dat) {
    const TOutcome expected = Import(dat, OneAtATime());
    const TOutcome journal = Import(dat, OneAtATime(), TOutputFormat::JournalCsv);
    if (expected.Result == 0) {
        EXPECT_TRUE(PostsAsWritten(expected.Iif));
        EXPECT_TRUE(SameTransactions(expected.Iif, journal.Iif));
    }
    EXPECT_EQ(journal.Result, expected.Result);
    EXPECT_EQ(journal.ErrorText, expected.ErrorText);
    EXPECT_EQ(journal.DatAfter, expected.DatAfter);
    for (const TBatchSettings& batching : Batchings()) {
        SCOPED_TRACE("chunks of " + std::to_string(batching.BatchBytes) + " bytes, " +
                     std::to_string(batching.Helpers) + " helpers");
        ExpectSameOutcome(Import(dat, batching), expected);
        ExpectSameOutcome(Import(dat, batching, TOutputFormat::JournalCsv), journal);
    }
}

class BatchedImport : public ::testing::TestWithParam<TBatchCase> {
protected:
    void TearDown() override { AccountIndex.reset(); }
};

TEST_P(BatchedImport, GivesWhatOneRecordAtATimeGives) {
    ExpectBatchesGiveWhatOneAtATimeGives(GetParam().Dat());
}

INSTANTIATE_TEST_SUITE_P(Cases, BatchedImport, ::testing::ValuesIn(Cases),
                         [](const auto& param) { return std::string(param.param.Name); });

// The fixtures above must reach the paths they are named for, or the comparison proves little.
TEST(BatchedImportFixtures, ReachEveryOutcome) {
    const auto textOf = [](const char* name) {
        for (const TBatchCase& c : Cases) {
            if (std::string(c.Name) == name) {
                return Import(c.Dat(), OneAtATime()).ErrorText;
            }
        }
        return std::string("no such case");
    };
    EXPECT_EQ(textOf("CrLf"), "");
    EXPECT_EQ(textOf("MixedLineEnds"), "");
    EXPECT_EQ(textOf("AlternatingLineEnds"), "");
    EXPECT_EQ(textOf("CrAtTheEndOfARecordBeforeCrLf"), "");
    EXPECT_EQ(textOf("ManyRecordsAlternating"), "");
    EXPECT_NE(textOf("CrBeforeTheLfOfAnAlternatingRecord").find("Malformed record 20 "),
              std::string::npos);
    EXPECT_NE(textOf("CrAndNoLfBehindARecord").find("Malformed record 15 "), std::string::npos);
    EXPECT_EQ(textOf("EmptyLinesAndCtrlZAtTheEnd"), "");
    EXPECT_NE(textOf("CtrlZAmongTheRecords").find("Record count mismatch"), std::string::npos);
    EXPECT_NE(textOf("ShortRecordInTheMiddle").find("Malformed record 17 "), std::string::npos);
    EXPECT_NE(textOf("LineEndInsideARecord").find("Malformed record 10 "), std::string::npos);
    EXPECT_NE(textOf("CrBeforeTheLfOfARecord").find("Malformed record 23 "), std::string::npos);
    EXPECT_NE(textOf("EmptyLineAmongTheRecords").find("Malformed record 13 "), std::string::npos);
    EXPECT_NE(textOf("UnknownAccountBeforeAShortRecord").find("Invalid account"),
              std::string::npos);
    EXPECT_NE(textOf("ShortRecordBeforeAnUnknownAccount").find("Malformed record 9 "),
              std::string::npos);
    EXPECT_NE(textOf("UnbalancedLater").find("Unbalanced transaction"), std::string::npos);
    EXPECT_NE(textOf("AmountNoPlainDecimalLater").find("Record 23: the debit amount"),
              std::string::npos);
    EXPECT_NE(textOf("OtherLineKindLater").find("Record 31 has the line kind \"3\""),
              std::string::npos);
    EXPECT_NE(textOf("SplitWithoutTrnsLater").find("Broken transaction"), std::string::npos);
    EXPECT_NE(textOf("AmbiguousAccountLater").find("names 2 accounts"), std::string::npos);
    EXPECT_EQ(textOf("ManyRecords"), "");
    EXPECT_EQ(textOf("ManyLongTransactions"), "");
    EXPECT_EQ(textOf("OneTransaction"), "");
    AccountIndex.reset();
}

// The record that ends a batch early, at every place of the transfer: the first record of a
// batch, of a stretch, the last, and every one between, among records of both line ends.
struct TEarlyEndCase {
    const char* Kind;
    std::function<std::string(std::string)> Spoil; // makes the record end a batch
    std::size_t At;
};

void PrintTo(const TEarlyEndCase& c, std::ostream* out) {
    *out << c.Kind << " at record " << c.At;
}

std::vector<TEarlyEndCase> EarlyEndCases() {
    constexpr std::size_t RecordCount = 24;
    const std::pair<const char*, std::function<std::string(std::string)>> kinds[] = {
        {"UnknownAccount", [](std::string) { return UnknownAccountRecord(); }},
        {"ShortRecord", [](std::string record) { return record.substr(0, 125); }},
        {"LineEndInside", [](std::string record) { return record.replace(40, 1, "\n"); }},
    };
    std::vector<TEarlyEndCase> cases;
    for (const auto& [kind, spoil] : kinds) {
        for (std::size_t at = 0; at < RecordCount; ++at) {
            cases.push_back({kind, spoil, at});
        }
    }
    return cases;
}

class EarlyEnd : public ::testing::TestWithParam<TEarlyEndCase> {
protected:
    void TearDown() override { AccountIndex.reset(); }
};

TEST_P(EarlyEnd, GivesWhatOneRecordAtATimeGives) {
    std::vector<std::string> records = Records(24);
    records[GetParam().At] = GetParam().Spoil(records[GetParam().At]);
    ExpectBatchesGiveWhatOneAtATimeGives(Dat(24, records, Alternating));
}

INSTANTIATE_TEST_SUITE_P(Cases, EarlyEnd, ::testing::ValuesIn(EarlyEndCases()),
                         [](const auto& param) {
                             return std::string(param.param.Kind) + "At" +
                                    std::to_string(param.param.At);
                         });

// What throws on the reading thread while chunks are with the helpers (here the progress dialog,
// as one out of memory would) reaches the job once the helpers are stopped: the import neither
// hangs nor leaves its files changed.
TEST(BatchedImport, AThrowWhileChunksAreConvertedReachesTheJob) {
    class TThrowingMeter final : public TRecordingMeter {
    public:
        void Update(long long position) override {
            if (position == 5000) {
                throw std::runtime_error("the meter");
            }
            TRecordingMeter::Update(position);
        }
    };
    const std::string dat = Dat(Records(20000));
    TTempDir dir;
    dir.Write("GLXFER.DAT", dat);
    dir.Write("GLXFER.IIF", "earlier target\r\n");
    TRecordingBackend ui;
    RegisterProgramResources();
    TThrowingMeter meter;
    FillIndex();
    TBatchSettings batching;
    batching.BatchBytes = 12800;
    batching.Helpers = 3;
    batching.MinRecords = 0;
    {
        TTransferImport job(dir.File("GLXFER.DAT"), dir.File("GLXFER.IIF"));
        job.Batching = batching;
        EXPECT_THROW(job.Run(&meter), std::runtime_error);
    }
    EXPECT_EQ(dir.Read("GLXFER.IIF"), "earlier target\r\n");
    EXPECT_EQ(dir.Read("GLXFER.DAT"), dat);
    EXPECT_EQ(dir.Listing(), "GLXFER.DAT GLXFER.IIF"); // no temporary file left
}

// A part that the pool leaves to the calling thread is taken there, even by a pool whose
// helpers sleep through rounds they were not woken for.
TEST(WorkerPool, RunsASinglePartOnTheCallingThread) {
    TWorkerPool pool(3);
    const std::thread::id caller = std::this_thread::get_id();
    for (const std::size_t before : {0u, 2u, 4u}) {
        SCOPED_TRACE("after a round of " + std::to_string(before) + " parts");
        std::atomic<int> calls{0};
        pool.Start(before, [&](std::size_t) { ++calls; });
        pool.Finish();
        EXPECT_EQ(calls.load(), static_cast<int>(before));
        std::thread::id ranOn;
        pool.Start(1, [&](std::size_t) { ranOn = std::this_thread::get_id(); });
        pool.Finish();
        EXPECT_EQ(ranOn, caller);
    }
}

TEST(WorkerPool, RunsEveryPartOnce) {
    TWorkerPool pool(3);
    for (const std::size_t parts : {2u, 3u, 4u, 9u}) {
        std::vector<std::atomic<int>> calls(parts);
        pool.Start(parts, [&](std::size_t p) { ++calls[p]; });
        pool.Finish();
        for (std::size_t p = 0; p < parts; ++p) {
            EXPECT_EQ(calls[p].load(), 1) << "part " << p << " of " << parts;
        }
    }
}

// A part that throws (as one that runs out of memory would) ends neither its thread nor the
// others: every part still runs, Finish throws it, and the pool serves the next round.
TEST(WorkerPool, ThrowsWhatAPartThrewOnceEveryPartReturned) {
    TWorkerPool pool(3);
    for (const std::size_t parts : {1u, 2u, 9u}) {
        SCOPED_TRACE(std::to_string(parts) + " parts");
        std::atomic<int> calls{0};
        pool.Start(parts, [&](std::size_t p) {
            ++calls;
            if (p == parts - 1) {
                throw std::runtime_error("part " + std::to_string(p));
            }
        });
        EXPECT_THROW(pool.Finish(), std::runtime_error);
        EXPECT_EQ(calls.load(), static_cast<int>(parts));
        pool.Start(parts, [&](std::size_t) { ++calls; });
        EXPECT_NO_THROW(pool.Finish());
        EXPECT_EQ(calls.load(), static_cast<int>(2 * parts));
    }
}

struct THelperCountCase {
    unsigned Processors;
    unsigned Limit;
    unsigned Helpers;
};

void PrintTo(const THelperCountCase& c, std::ostream* out) {
    *out << c.Processors << " processors, at most " << c.Limit;
}

class HelperCount : public ::testing::TestWithParam<THelperCountCase> {};

TEST_P(HelperCount, IsOnePerProcessorBesideTheCaller) {
    EXPECT_EQ(TWorkerPool::HelpersFor(GetParam().Limit, GetParam().Processors), GetParam().Helpers);
}

const THelperCountCase HelperCountCases[] = {
    {0, 7, 0},  {1, 7, 0},   {2, 7, 1}, {4, 7, 3}, {8, 7, 7},
    {64, 7, 7}, {64, 20, 7}, {4, 2, 2}, {4, 0, 0},
};

INSTANTIATE_TEST_SUITE_P(Cases, HelperCount, ::testing::ValuesIn(HelperCountCases),
                         [](const auto& param) {
                             return std::to_string(param.param.Processors) + "Processors" +
                                    std::to_string(param.param.Limit) + "Limit";
                         });

// As taskset or `start /affinity` leaves a process: bound to one of its processors, the program
// starts no helper.
TEST(HelperCount, FollowsTheProcessorsTheProcessMayRunOn) {
    const unsigned before = System().UsableProcessors();
    unsigned processors = 0;
    unsigned helpers = 0;
    {
        TOneProcessor one;
        ASSERT_NE(one.AllowedBefore(), 0u);
        EXPECT_EQ(before, one.AllowedBefore());
        if (!one.Bound()) {
            GTEST_SKIP() << "the test may not be bound to one processor";
        }
        processors = System().UsableProcessors();
        helpers = TWorkerPool::HelpersFor(7);
    }
    EXPECT_EQ(processors, 1u);
    EXPECT_EQ(helpers, 0u);
    EXPECT_EQ(TWorkerPool(helpers).Threads(), 1u);
    EXPECT_EQ(System().UsableProcessors(), before);
}

} // namespace
