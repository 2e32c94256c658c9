/*
 * Loads the prompt's earlier answers from a file and rewrites that file when a new one is kept.
 * Reading takes the whole file into memory, splits it at newlines and drops lines that cannot be
 * an answer; keeping reads it again, moves the answer to the end, trims the list and writes
 * everything through a temporary file. No list is held between calls, so each call starts from
 * what the disk has.
 */
#include "platform/console/prompt_history.h"

#include "system/system.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace {

constexpr std::size_t ReadBlock = 1 << 16;
// The history is a convenience: a file grown beyond this much is no history of ours.
constexpr std::size_t LargestHistory = 1 << 20;

// A line that could not come back as the one answer it was.
bool IsKeepable(std::string_view answer) {
    // The explicit length 3 makes the NUL one of the characters searched for; as a plain literal
    // the set would end before it.
    return !answer.empty() && answer.find_first_of(std::string_view("\n\r\0", 3)) == answer.npos;
}

std::optional<std::string> ReadBytes(const std::string& path) {
    const TOpenResult opened = System().Open(path, TOpenMode::Read);
    if (opened.Error != 0) {
        return std::nullopt;
    }
    std::string bytes;
    std::string block(ReadBlock, '\0');
    TReadResult got;
    // The size is checked after each block, so at most one block beyond the limit is ever held,
    // and a file of exactly LargestHistory bytes still counts.
    do {
        got = System().Read(opened.File, block.data(), block.size());
        bytes.append(block.data(), got.Bytes);
    } while (got.Error == 0 && got.Bytes != 0 && bytes.size() <= LargestHistory);
    System().Close(opened.File);
    if (got.Error != 0 || bytes.size() > LargestHistory) {
        return std::nullopt;
    }
    return bytes;
}

// The folder and those above it that are missing, made from the top down.
int MakeFolders(const std::string& folder) {
    const TFileStatus status = System().PathStatus(folder, TLinks::Follow);
    if (status.Error == 0) {
        return status.Type == TFileType::Directory ? 0 : ENOTDIR;
    }
    const std::string parent = System().ParentDirectory(folder);
    // An empty parent or one equal to the folder means there is nothing further up, which ends the
    // recursion.
    if (parent.empty() || parent == folder) {
        return status.Error;
    }
    if (const int error = MakeFolders(parent)) {
        return error;
    }
    const int made = System().MakeDirectory(folder);
    // Another run may have made the folder since the look above, so EEXIST counts as success.
    return made == EEXIST ? 0 : made;
}

// Written beside the history and put in its place whole, so that a reader never finds half of it.
void WriteAnswers(const std::string& path, const std::vector<std::string>& answers) {
    const std::string folder = System().ParentDirectory(path);
    if (folder.empty() || MakeFolders(folder) != 0) {
        return;
    }
    std::string bytes;
    for (const std::string& answer : answers) {
        bytes += answer + "\n";
    }
    const std::string temporary = path + ".new";
    // A temporary left by an interrupted run would otherwise stand in the way of CreateNew.
    System().Remove(temporary);
    const TOpenResult opened = System().Open(temporary, TOpenMode::CreateNew);
    if (opened.Error != 0) {
        return;
    }
    const int written = System().Write(opened.File, bytes);
    const int closed = System().Close(opened.File);
    // A failed close counts like a failed write, since buffered data may be refused only then; the
    // old history is replaced only after both succeeded.
    if (written != 0 || closed != 0 || System().Replace(temporary, path) != 0) {
        System().Remove(temporary);
    }
}

} // namespace

std::optional<std::string> AnswerHistoryPath() {
    const std::optional<std::string> state = System().StateDirectory();
    if (!state || state->empty()) {
        return std::nullopt;
    }
    const char last = state->back();
    const bool separated = last == '/' || last == '\\';
    return *state + (separated ? "" : "/") + "ferrox/history";
}

std::vector<std::string> ReadAnswerHistory(const std::string& path) {
    std::vector<std::string> answers;
    const std::optional<std::string> bytes = ReadBytes(path);
    if (!bytes) {
        return answers;
    }
    std::string_view rest = *bytes;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        const std::string_view line = rest.substr(0, end);
        if (IsKeepable(line)) {
            answers.emplace_back(line);
        }
        // A last line without a newline is taken too: "a\n\nb" gives "a" and "b", the empty line
        // between being dropped.
        rest.remove_prefix(end == rest.npos ? rest.size() : end + 1);
    }
    if (answers.size() > KeptAnswers) {
        answers.erase(answers.begin(), answers.end() - KeptAnswers);
    }
    return answers;
}

void KeepAnswer(const std::string& path, const std::string& answer) {
    if (!IsKeepable(answer)) {
        return;
    }
    std::vector<std::string> answers = ReadAnswerHistory(path);
    // The earlier copy goes before the trimming: with 100 kept, repeating one gives 99 + 1 and
    // loses nothing, while a new answer gives 101 and the oldest falls out.
    answers.erase(std::remove(answers.begin(), answers.end(), answer), answers.end());
    answers.push_back(answer);
    if (answers.size() > KeptAnswers) {
        answers.erase(answers.begin(), answers.end() - KeptAnswers);
    }
    WriteAnswers(path, answers);
}
