#include "platform/console/line_editor.h"

#ifdef FERROX_LIBEDIT

#include "system/system.h"

#include <clocale>
#include <cstdlib>
#include <editline/readline.h>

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

// The editor shows and takes characters as the locale's; the program's other texts stay in the
// locale they were, so it is the user's only while a line is read.
class TUserCharacters {
public:
    TUserCharacters() {
        const char* current = std::setlocale(LC_CTYPE, nullptr);
        Previous = current != nullptr ? current : "C";
        std::setlocale(LC_CTYPE, "");
    }
    TUserCharacters(const TUserCharacters&) = delete;
    TUserCharacters& operator=(const TUserCharacters&) = delete;
    ~TUserCharacters() { std::setlocale(LC_CTYPE, Previous.c_str()); }

private:
    std::string Previous;
};

} // namespace

bool HasLineEditor() {
    return true;
}

std::optional<std::string> EditLine(std::FILE* in, std::FILE* out, const std::string& prompt) {
    const TUserCharacters characters;
    rl_instream = in;
    rl_outstream = out;
    // The program notes stop requests itself; the editor must not catch them on its own.
    rl_catch_signals = 0;
    rl_getc_function = ReadCharacter;
    char* line = readline(prompt.c_str());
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

std::optional<std::string> EditLine(std::FILE*, std::FILE*, const std::string&) {
    return std::nullopt;
}

#endif
