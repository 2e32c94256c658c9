#pragma once
// The answers typed at the prompt in earlier runs, for the arrow keys to walk: one answer a line,
// UTF-8, the newest last, in $XDG_STATE_HOME/ferrox/history (~/.local/state/ferrox/history
// without it). The file and its folders are made when the first answer is kept. Nothing here is
// required: a history that cannot be read is empty, and one that cannot be written stays as it
// was, without a word, since the prompt works the same without it.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

inline constexpr std::size_t KeptAnswers = 100;

// Where the history lies; none when the environment names no place for it.
std::optional<std::string> AnswerHistoryPath();
// The answers kept there, oldest first, at most KeptAnswers.
std::vector<std::string> ReadAnswerHistory(const std::string& path);
// Puts the answer last, in place of an earlier copy of it, and writes the history anew, the
// oldest answers beyond KeptAnswers left out.
void KeepAnswer(const std::string& path, const std::string& answer);
