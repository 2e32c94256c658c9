#include "platform/console/file_prompt.h"

#include "platform/console/line_editor.h"
#include "platform/console/prompt_history.h"
#include "platform/file_filters.h"
#include "system/system.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <vector>

namespace {

void SetError(std::uint32_t* extendedError, std::uint32_t code) {
    if (extendedError != nullptr) {
        *extendedError = code;
    }
}

// A filter index counts pairs from 1; 0 (a custom filter, which nothing here has) means the first.
std::string_view ChosenPattern(const OPENFILENAME& request) {
    const std::vector<TFileFilter> filters = FileFiltersOf(request.lpstrFilter);
    const std::size_t pair = request.nFilterIndex > 0 ? request.nFilterIndex - 1 : 0;
    return pair < filters.size() ? filters[pair].Patterns : std::string_view{};
}

// The line as the system reads it from the terminal, a pipe or a file, without a CR before its
// line feed.
std::optional<std::string> ReadAnswer(std::FILE* in) {
    std::optional<std::string> line = System().ReadLine(in);
    if (line && !line->empty() && line->back() == '\r') {
        line->pop_back();
    }
    return line;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// A backslash keeps the character after it, as a shell pastes a name with blanks; on Windows it
// is the separator, and stays.
std::string Unescaped(std::string_view text) {
#ifdef _WIN32
    return std::string(text);
#else
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
        }
        plain += text[i];
    }
    return plain;
#endif
}

// A name as it is typed at the prompt, so that PathOfAnswer takes it back as it is: blanks,
// quotes and backslashes escaped with a backslash, as a shell completes them.
std::string Escaped(std::string_view name) {
#ifdef _WIN32
    return std::string(name);
#else
    std::string typed;
    for (const char c : name) {
        if (c == ' ' || c == '\t' || c == '\\' || c == '\'' || c == '"') {
            typed += '\\';
        }
        typed += c;
    }
    return typed;
#endif
}

// An answer as the history keeps it: without the blanks around it (Tab leaves one behind a file's
// name), so that the same path typed twice is kept once; a blank that a backslash keeps stays.
std::string WithoutBlanksAround(std::string_view answer) {
    while (!answer.empty() && IsBlank(answer.front())) {
        answer.remove_prefix(1);
    }
    while (!answer.empty() && IsBlank(answer.back()) &&
           !(answer.size() >= 2 && answer[answer.size() - 2] == '\\')) {
        answer.remove_suffix(1);
    }
    return std::string(answer);
}

std::string ExpandHome(const std::string& answer) {
    const std::optional<std::string> home = System().HomeDirectory();
    if (!home || answer.empty() || answer[0] != '~') {
        return answer;
    }
    if (answer.size() == 1 || answer[1] == '/') {
        return *home + answer.substr(1);
    }
    return answer;
}

// Answers the prompt at the terminal, the plain way or with the line editor.
std::optional<std::string> Ask(std::FILE* in, std::FILE* err, const std::string& prompt) {
    const bool terminal = System().IsTerminal(in);
    std::optional<std::string> answer;
    if (System().Interruption() != 0) {
        // Asked to stop before the question: nobody waits for a key.
    } else if (terminal && HasLineEditor()) {
        const std::optional<std::string> history = AnswerHistoryPath();
        TLineEditing editing;
        editing.Complete = PathCompletions;
        if (history) {
            editing.Earlier = ReadAnswerHistory(*history);
        }
        answer = EditLine(in, err, prompt, editing);
        if (answer && history && !PathOfAnswer(*answer).empty()) {
            KeepAnswer(*history, WithoutBlanksAround(*answer));
        }
    } else {
        System().WriteText(err, prompt);
        std::fflush(err);
        answer = ReadAnswer(in);
    }
    // The shell's prompt that follows starts on a line of its own.
    if (!answer && terminal) {
        System().WriteText(err, "\n");
        std::fflush(err);
    }
    return answer;
}

std::string Absolute(const std::string& path) {
    const TPathResult full = System().AbsolutePath(path);
    return full.Error == 0 ? full.Path : path;
}

// The folder a typed name would be in, as the message names it: without a trailing separator,
// "." for a bare name.
std::string ContainingFolder(const std::string& path) {
    const std::string directory = System().ParentDirectory(path);
    return directory.empty() ? "." : directory;
}

// Asked through the system, as every other look at the files of the link.
bool DirectoryExists(const std::string& path) {
    const TFileStatus status = System().PathStatus(ContainingFolder(path), TLinks::Follow);
    return status.Error == 0 && status.Type == TFileType::Directory;
}

bool WantsDirectory(const OPENFILENAME& request) {
    return (request.Flags & OFN_PATHMUSTEXIST) != 0;
}

// Why a typed path cannot answer the request, as the prompt tells it before asking again; ""
// when it can. An open request wants a file to open: a directory, or a name that leads nowhere,
// is a slip of the typist's, never a choice to end the run with.
std::string Refusal(const OPENFILENAME& request, const std::string& path) {
    if (WantsDirectory(request) && !DirectoryExists(path)) {
        return "The directory " + ContainingFolder(path) + " does not exist.";
    }
    const TFileStatus status = System().PathStatus(path, TLinks::Follow);
    if (status.Error == 0 && status.Type == TFileType::Directory) {
        return path + " is a directory, not a file.";
    }
    if (status.Error == ENOENT) {
        return "The file " + path + " does not exist.";
    }
    return {};
}

bool Answer(OPENFILENAME& request, const std::string& path, std::uint32_t* extendedError) {
    if (request.lpstrFile == nullptr) {
        SetError(extendedError, CDERR_DIALOGFAILURE);
        return false;
    }
    *request.lpstrFile = path;
    SetError(extendedError, 0);
    return true;
}

} // namespace

std::vector<std::string> PathCompletions(const std::string& word) {
    // The folder part as typed stays as it is; only the name after it is completed.
#ifdef _WIN32
    const std::size_t cut = word.find_last_of("/\\");
#else
    const std::size_t cut = word.rfind('/');
#endif
    const std::string typedFolder = cut == std::string::npos ? "" : word.substr(0, cut + 1);
    const std::string start = Unescaped(word.substr(typedFolder.size()));
    const std::string folder = ExpandHome(Unescaped(typedFolder));
    const TListing listing = System().ListDirectory(folder);
    std::vector<std::string> found;
    if (listing.Error != 0) {
        return found;
    }
    for (const std::string& name : listing.Names) {
        // Hidden names only for a word that asks for them, as shells do.
        if (!name.starts_with(start) || (name.starts_with('.') && !start.starts_with('.'))) {
            continue;
        }
        const TFileStatus status = System().PathStatus(folder + name, TLinks::Follow);
        const bool directory = status.Error == 0 && status.Type == TFileType::Directory;
        found.push_back(typedFolder + Escaped(name) + (directory ? "/" : ""));
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::string PathOfAnswer(std::string_view answer) {
    while (!answer.empty() && IsBlank(answer.front())) {
        answer.remove_prefix(1);
    }
    while (!answer.empty() && IsBlank(answer.back())) {
        answer.remove_suffix(1);
    }
    if (answer.size() >= 2 && (answer.front() == '\'' || answer.front() == '"') &&
        answer.back() == answer.front()) {
        return std::string(answer.substr(1, answer.size() - 2));
    }
    return Unescaped(answer);
}

std::string PromptText(const OPENFILENAME& request) {
    std::string prompt = request.lpstrTitle.empty() ? "Open" : request.lpstrTitle;
    const std::string_view pattern = ChosenPattern(request);
    if (!pattern.empty()) {
        prompt += " (" + std::string(pattern) + ")";
    }
    return prompt + ": ";
}

bool AnswerWithPath(const std::string& path, OPENFILENAME& request, std::uint32_t* extendedError) {
    const std::string full = Absolute(path);
    if (WantsDirectory(request) && !DirectoryExists(full)) {
        SetError(extendedError, FNERR_INVALIDFILENAME);
        return false;
    }
    return Answer(request, full, extendedError);
}

bool AnswerAtPrompt(std::FILE* in, std::FILE* err, OPENFILENAME& request,
                    std::uint32_t* extendedError) {
    const std::string prompt = PromptText(request);
    for (;;) {
        const std::optional<std::string> answer = Ask(in, err, prompt);
        const std::string path = answer ? PathOfAnswer(*answer) : "";
        if (path.empty()) {
            SetError(extendedError, 0);
            return false;
        }
        const std::string full = Absolute(ExpandHome(path));
        const std::string refusal = Refusal(request, full);
        if (refusal.empty()) {
            return Answer(request, full, extendedError);
        }
        System().WriteText(err, refusal + "\n");
    }
}
