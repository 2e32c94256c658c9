#include "platform/console/line_editor.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

std::string SharedStart(const std::vector<std::string>& texts) {
    if (texts.empty()) {
        return {};
    }
    std::size_t length = texts.front().size();
    for (const std::string& text : texts) {
        const auto differs =
            std::mismatch(texts.front().begin(), texts.front().begin() + static_cast<long>(length),
                          text.begin(), text.end());
        length = static_cast<std::size_t>(differs.first - texts.front().begin());
    }
    std::string shared = texts.front().substr(0, length);
    // Back to the start of a character that the cut would split.
    const auto isContinuation = [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    };
    std::size_t lead = shared.size();
    while (lead > 0 && isContinuation(shared[lead - 1])) {
        --lead;
    }
    if (lead > 0 && static_cast<unsigned char>(shared[lead - 1]) >= 0xC0) {
        const auto byte = static_cast<unsigned char>(shared[lead - 1]);
        const std::size_t whole = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : 2;
        if (shared.size() - (lead - 1) < whole) {
            shared.resize(lead - 1);
        }
    }
    // A backslash alone at the end escapes what the cut left out.
    const std::size_t slashes =
        shared.size() - std::min(shared.size(), shared.find_last_not_of('\\') + 1);
    if (slashes % 2 == 1) {
        shared.pop_back();
    }
    return shared;
}

#ifdef FERROX_LIBEDIT

#include "system/system.h"

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <editline/readline.h>
#include <langinfo.h>

namespace {

int NextByte(std::FILE* in) {
    for (;;) {
        const int c = std::fgetc(in);
        if (c != EOF || !std::ferror(in) || System().Interruption() != 0) {
            return c;
        }
        // Another signal than a stop request cut the wait short: the key is still to come.
        std::clearerr(in);
    }
}

// The editor takes one character at a time: the bytes of a UTF-8 sequence come back as the
// character they make. A stop request ends the line as the end of the input does, so the prompt
// returns at once instead of waiting for the next key.
extern "C" int ReadCharacter(std::FILE* in) {
    const int lead = NextByte(in);
    if (lead == EOF || lead < 0xC0) {
        return lead;
    }
    const int more = lead >= 0xF0 ? 3 : (lead >= 0xE0 ? 2 : 1);
    int character = lead & (0x3F >> more);
    for (int i = 0; i < more; ++i) {
        const int next = NextByte(in);
        if (next == EOF) {
            return EOF;
        }
        character = (character << 6) | (next & 0x3F);
    }
    return character;
}

// The completer of the line being read.
const TCompleter* Completer = nullptr;

// In memory the editor can free: it takes the matches over.
char* Copied(const std::string& text) {
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (copy != nullptr) {
        std::memcpy(copy, text.data(), text.size() + 1);
    }
    return copy;
}

// The matches as the editor takes them: first what replaces the word (the one completion, or
// what they all share), then each of them. Ours only: the editor's own file names would not go
// through the system.
extern "C" char** CompleteWord(const char* word, int, int) {
    rl_attempted_completion_over = 1;
    const std::vector<std::string> found =
        Completer != nullptr && *Completer ? (*Completer)(word) : std::vector<std::string>{};
    if (found.empty()) {
        return nullptr;
    }
    auto* matches = static_cast<char**>(std::calloc(found.size() + 2, sizeof(char*)));
    if (matches == nullptr) {
        return nullptr;
    }
    const bool one = found.size() == 1;
    matches[0] = Copied(one ? found.front() : SharedStart(found));
    for (std::size_t i = 0; i < found.size(); ++i) {
        matches[i + 1] = Copied(found[i]);
    }
    rl_completion_append_character = one && found.front().ends_with('/') ? '\0' : ' ';
    return matches;
}

bool IsUtf8Locale() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset != nullptr &&
           (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

// The editor shows and takes characters as the locale's, and the program's texts and file names
// are UTF-8: the user's locale serves while a line is read when it is UTF-8, and a UTF-8 one in
// its place otherwise, so that a C locale drops no character beyond ASCII. The program's other
// texts stay in the locale they were.
class TUserCharacters {
public:
    TUserCharacters() {
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        Previous = current != nullptr ? current : "C";
        if (std::setlocale(LC_CTYPE, "") != nullptr && IsUtf8Locale()) {
            return;
        }
        for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8"}) {
            if (std::setlocale(LC_CTYPE, name) != nullptr) {
                return;
            }
        }
    }
    TUserCharacters(const TUserCharacters&) = delete;
    TUserCharacters& operator=(const TUserCharacters&) = delete;
    ~TUserCharacters() { std::setlocale(LC_CTYPE, Previous.c_str()); }

private:
    std::string Previous;
};

// The editor's history lives as long as the process: the earlier runs' lines go in once.
void RecallEarlier(const std::vector<std::string>& lines) {
    static bool recalled = false;
    if (recalled) {
        return;
    }
    recalled = true;
    for (const std::string& line : lines) {
        add_history(line.c_str());
    }
}

} // namespace

bool HasLineEditor() {
    return true;
}

std::optional<std::string> EditLine(std::FILE* in, std::FILE* out, const std::string& prompt,
                                    const TLineEditing& editing) {
    const TUserCharacters characters;
    rl_instream = in;
    rl_outstream = out;
    // The program notes stop requests itself; the editor must not catch them on its own.
    rl_catch_signals = 0;
    rl_getc_function = ReadCharacter;
    rl_attempted_completion_function = CompleteWord;
    Completer = &editing.Complete;
    RecallEarlier(editing.Earlier);
    char* line = readline(prompt.c_str());
    Completer = nullptr;
    if (line == nullptr) {
        return std::nullopt;
    }
    std::string answer(line);
    std::free(line);
    if (System().Interruption() != 0) {
        return std::nullopt;
    }
    if (!answer.empty()) {
        add_history(answer.c_str());
    }
    return answer;
}

#else

bool HasLineEditor() {
    return false;
}

std::optional<std::string> EditLine(std::FILE*, std::FILE*, const std::string&,
                                    const TLineEditing&) {
    return std::nullopt;
}

#endif
