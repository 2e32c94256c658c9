#pragma once
// What a link run may leave in its directory whatever happened to it: GLCOAT.DAT and GLXFER.IIF
// (GLXFER.CSV for an account list) each as they were or complete, and GLXFER.DAT as it was, or
// marked consumed only when GLXFER.IIF is complete. Shared by the tests that fail, kill and race
// real runs.

#include "jobs/stale_temporaries.h"
#include "tests/support/iif_reader.h"
#include "tests/support/journal_reader.h"
#include "tests/support/temp_dir.h"
#include "tests/support/transfer_fixture.h"

#include <filesystem>
#include <map>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#endif
#include <vector>

#ifndef _WIN32
// Every name of the directory with its identity, time of change and bytes.
inline std::map<std::string, std::string> Snapshot(const TTempDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        struct stat info {};
        ::lstat(entry.path().c_str(), &info);
        files[entry.path().filename().string()] =
            std::to_string(info.st_ino) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
            std::to_string(info.st_mtim.tv_nsec) + " " + ReadWholeFile(entry.path().string());
    }
    return files;
}
#else
// Every name of the directory with its time of change and bytes.
inline std::map<std::string, std::string> Snapshot(const TTempDir& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
        std::error_code ignored;
        const auto changed = std::filesystem::last_write_time(entry.path(), ignored);
        files[entry.path().filename().string()] =
            std::to_string(changed.time_since_epoch().count()) + " " +
            ReadWholeFile(entry.path().string());
    }
    return files;
}
#endif

// The chart a link directory holds: an IIF chart, or the online edition's account list.
enum class TLinkKind { Iif, AccountList };

inline const char* ChartNameOf(TLinkKind kind) {
    return kind == TLinkKind::Iif ? "CHART.IIF" : "ACCOUNTS.CSV";
}

// The file the link writes for the chart.
inline const char* ImportNameOf(TLinkKind kind) {
    return kind == TLinkKind::Iif ? "GLXFER.IIF" : "GLXFER.CSV";
}

// The three files of a link directory.
struct TLinkFiles {
    std::string Chart;    // GLCOAT.DAT
    std::string Import;   // GLXFER.IIF or GLXFER.CSV
    std::string Transfer; // GLXFER.DAT
};

// The files of a link directory given by its path (a missing file reads as empty).
inline TLinkFiles ReadLinkFiles(const std::string& dir, TLinkKind kind = TLinkKind::Iif) {
    return {ReadWholeFile(dir + "/GLCOAT.DAT"), ReadWholeFile(dir + "/" + ImportNameOf(kind)),
            ReadWholeFile(dir + "/GLXFER.DAT")};
}

inline TLinkFiles ReadLinkFiles(const TTempDir& dir, TLinkKind kind = TLinkKind::Iif) {
    return {dir.Read("GLCOAT.DAT"), dir.Read(ImportNameOf(kind)), dir.Read("GLXFER.DAT")};
}

// GLCOAT.DAT is dated by its run; two runs on different days give the same file otherwise.
inline std::string WithoutDate(std::string glcoat) {
    if (glcoat.size() >= 20 && glcoat.compare(0, 12, "GLCOAT.DAT  ") == 0) {
        glcoat.replace(12, 8, "MM/DD/YY");
    }
    return glcoat;
}

inline std::string ConsumedTransfer(std::string transfer) {
    return transfer.replace(20, 6, "000000");
}

// Where an open file cannot be removed, every run leaves its lock file for the next one.
#ifdef _WIN32
inline constexpr bool LockFileStays = true;
#else
inline constexpr bool LockFileStays = false;
#endif

// The names in the directory that no run of ours may leave there. A killed run may leave a
// temporary file of a target and the lock file (allowLeftovers); any other run none of them, but
// the lock file where it stays. The history folder may be there or not: keeping it never decides
// the outcome of a link.
inline std::vector<std::string> Strangers(const std::string& dir, bool allowLeftovers) {
    std::vector<std::string> strangers;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        const bool ours = name == "CHART.IIF" || name == "GLCOAT.DAT" || name == "GLXFER.DAT" ||
                          name == "GLXFER.IIF" || name == "ferrox-history" ||
                          name == "ACCOUNTS.CSV" || name == "GLXFER.CSV";
        const bool leftover = IsTemporaryNameOf(name, "GLCOAT.DAT") ||
                              IsTemporaryNameOf(name, "GLXFER.IIF") ||
                              IsTemporaryNameOf(name, "GLXFER.CSV") || name == ".ferrox.lock";
        const bool lock = LockFileStays && name == ".ferrox.lock";
        if (!ours && !lock && !(allowLeftovers && leftover)) {
            strangers.push_back(name);
        }
    }
    return strangers;
}

inline std::vector<std::string> Strangers(const TTempDir& dir, bool allowLeftovers) {
    return Strangers(dir.Path(), allowLeftovers);
}

// "" when the files hold; else what is wrong.
inline std::string BrokenInvariants(const TLinkFiles& now, const TLinkFiles& before,
                                    const TLinkFiles& complete) {
    std::string broken;
    // The complete file is what a good run writes, so it must be one the accounting program
    // posts as written (a caller that expects no run to complete passes the earlier files).
    if (complete.Import.starts_with("JournalNo,")) {
        if (const TJournalReadResult read = ReadJournalEntries(complete.Import);
            complete.Import != before.Import && !read.Ok) {
            broken +=
                "the complete GLXFER.CSV would not be imported: " + DescribeJournalRead(read) +
                "; ";
        }
    } else if (const TIifReadResult read = ReadIifTransactions(complete.Import);
               complete.Import != before.Import && !read.Ok) {
        broken += "the complete GLXFER.IIF would not be posted: " + DescribeIifRead(read) + "; ";
    }
    if (WithoutDate(now.Chart) != WithoutDate(before.Chart) &&
        WithoutDate(now.Chart) != WithoutDate(complete.Chart)) {
        broken += "GLCOAT.DAT is neither the earlier nor the complete file; ";
    }
    if (now.Import != before.Import && now.Import != complete.Import) {
        broken += "GLXFER.IIF is neither the earlier nor the complete file; ";
    }
    if (now.Transfer != before.Transfer &&
        !(now.Transfer == complete.Transfer && now.Import == complete.Import)) {
        broken += now.Transfer == complete.Transfer
                      ? "GLXFER.DAT is marked consumed without the complete GLXFER.IIF; "
                      : "GLXFER.DAT changed beyond its record count; ";
    }
    return broken;
}

// What the history may hold whatever happened: link folders whose files are the complete
// targets, since each is a second name of a file already in place, and the log. "" or what is
// wrong.
inline std::string BrokenHistory(const std::string& dir, const TLinkFiles& complete) {
    const std::filesystem::path history = std::filesystem::path(dir) / "ferrox-history";
    std::string broken;
    if (!std::filesystem::is_directory(history)) {
        return std::filesystem::exists(history) ? "ferrox-history is no folder; " : "";
    }
    for (const auto& entry : std::filesystem::directory_iterator(history)) {
        const std::string name = entry.path().filename().string();
        if (name == "ferrox.log") {
            continue;
        }
        for (const auto& file : std::filesystem::directory_iterator(entry.path())) {
            const std::string bytes = ReadWholeFile(file.path().string());
            const std::string kept = file.path().filename().string();
            // A copy cut short under its temporary name is no file of the history; the one of
            // the same name in place is whole.
            if (kept.starts_with(".") && kept.ends_with(".copy")) {
                continue;
            }
            const bool import = kept == "GLXFER.IIF" || kept == "GLXFER.CSV";
            if ((import && bytes != complete.Import) ||
                (kept == "GLCOAT.DAT" && WithoutDate(bytes) != WithoutDate(complete.Chart)) ||
                (!import && kept != "GLCOAT.DAT")) {
                broken += name + "/" + kept + " is not a complete target; ";
            }
        }
    }
    return broken;
}

inline std::string BrokenHistory(const TTempDir& dir, const TLinkFiles& complete) {
    return BrokenHistory(dir.Path(), complete);
}

// The link folders that do not hold both files of their link (GLCOAT.DAT and GLXFER.IIF or
// GLXFER.CSV), which a run after a killed one completes or removes.
inline std::vector<std::string> IncompleteFolders(const TTempDir& dir) {
    const std::filesystem::path history = std::filesystem::path(dir.Path()) / "ferrox-history";
    std::vector<std::string> incomplete;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(history, missing)) {
        if (!entry.is_directory()) {
            continue;
        }
        const auto holds = [&entry, &missing](const char* name) {
            return std::filesystem::file_size(entry.path() / name, missing) > 0 && !missing;
        };
        const bool whole = holds("GLCOAT.DAT") && (holds("GLXFER.IIF") || holds("GLXFER.CSV"));
        const auto names = std::distance(std::filesystem::directory_iterator(entry.path()),
                                         std::filesystem::directory_iterator());
        if (!whole || names != 2) {
            incomplete.push_back(entry.path().filename().string());
        }
    }
    return incomplete;
}

// A link directory: a chart of the accounts 1 to accounts, a waiting transfer of that many
// records, alternating TRNS and SPL lines over the accounts (the last transaction takes the last
// two SPL lines when the count is odd), each transaction balanced, and the GLCOAT.DAT and
// GLXFER.IIF (or GLXFER.CSV) of an earlier run.
inline TLinkFiles LayLink(const TTempDir& dir, int accounts = 3, int records = 3,
                          TLinkKind kind = TLinkKind::Iif) {
    std::vector<std::pair<std::string, std::string>> chart;
    std::string list = "Account #,Account\r\n";
    for (int n = 1; n <= accounts; ++n) {
        chart.emplace_back(std::to_string(n), "Account " + std::to_string(n));
        list += std::to_string(n) + ",Account " + std::to_string(n) + "\r\n";
    }
    dir.Write(ChartNameOf(kind), kind == TLinkKind::Iif ? ChartFile(chart) : list);
    std::vector<std::string> lines;
    for (int n = 0; n < records; ++n) {
        const bool trns = n % 2 == 0 && !(n == records - 1 && n > 0);
        const int spls = trns ? (n + 3 == records ? 2 : n + 1 < records ? 1 : 0) : 0;
        TTransferFields fields{.Account = std::to_string(n % accounts + 1),
                               .LineKind = trns ? '1' : '2'};
        fields.Debit = trns ? std::to_string(125 * spls) + ".00" : "";
        fields.Credit = trns ? "" : "125.00";
        lines.push_back(TransferRecord(fields));
    }
    dir.Write("GLXFER.DAT", TransferFile(CountField(records), lines));
    dir.Write("GLCOAT.DAT", "GLCOAT.DAT of an earlier run\r\n");
    dir.Write(ImportNameOf(kind), std::string(ImportNameOf(kind)) + " of an earlier run\r\n");
    return ReadLinkFiles(dir, kind);
}
