/*
 * Turns the bytes of a dialog template into a TDialogTemplate in one forward pass. A reader holds
 * the bytes and a position that each successful read moves on, so the calls must follow the order
 * of the layout exactly. The header comes first and gives the item count, then that many items are
 * read. A read that fails returns false, which passes up through the && chains and ends the parse
 * with no result.
 */
#include "platform/dialog_template.h"

#include "platform/control_classes.h"
#include "platform/win_types.h"

#include <string_view>

namespace {

// Every read checks the bytes left first, so a cut or garbled template ends the parse instead of
// reading past its end.
class TTemplateReader {
public:
    explicit TTemplateReader(std::span<const std::uint8_t> bytes) : Bytes(bytes) {}

    bool Byte(std::uint8_t& value) {
        if (Left() < 1) {
            return false;
        }
        value = Bytes[Pos++];
        return true;
    }

    bool Word(std::uint16_t& value) {
        if (Left() < 2) {
            return false;
        }
        // The low byte comes first: 0x34 0x12 reads as 0x1234.
        value = static_cast<std::uint16_t>(Bytes[Pos] | (Bytes[Pos + 1] << 8));
        Pos += 2;
        return true;
    }

    bool SignedWord(int& value) {
        std::uint16_t word = 0;
        if (!Word(word)) {
            return false;
        }
        // The cast brings back the sign, so 0xFFF6 becomes -10.
        value = static_cast<std::int16_t>(word);
        return true;
    }

    bool Dword(std::uint32_t& value) {
        std::uint16_t low = 0;
        std::uint16_t high = 0;
        // When only the second half is missing, the first stays consumed. Nothing rewinds, since a
        // failed read ends the parse.
        if (!Word(low) || !Word(high)) {
            return false;
        }
        value = static_cast<std::uint32_t>(low) | (static_cast<std::uint32_t>(high) << 16);
        return true;
    }

    // The terminator is consumed but not stored, so a lone zero gives an empty string and moves on
    // by one byte. Without a terminator the position stays put.
    bool String(std::string& value) {
        for (std::size_t end = Pos; end < Bytes.size(); ++end) {
            if (Bytes[end] == 0) {
                value.assign(Bytes.begin() + static_cast<std::ptrdiff_t>(Pos),
                             Bytes.begin() + static_cast<std::ptrdiff_t>(end));
                Pos = end + 1;
                return true;
            }
        }
        return false;
    }

    // A 0xFF byte introduces a resource number instead of a name; it is kept as "#number".
    bool NameOrOrdinal(std::string& value) {
        // The bytes 0xFF 0x05 0x00 give "#5".
        if (Left() >= 1 && Bytes[Pos] == 0xFF) {
            ++Pos;
            std::uint16_t ordinal = 0;
            if (!Word(ordinal)) {
                return false;
            }
            value = "#" + std::to_string(ordinal);
            return true;
        }
        return String(value);
    }

    bool Block(std::size_t length, std::vector<std::uint8_t>& value) {
        if (Left() < length) {
            return false;
        }
        const auto first = Bytes.begin() + static_cast<std::ptrdiff_t>(Pos);
        value.assign(first, first + static_cast<std::ptrdiff_t>(length));
        Pos += length;
        return true;
    }

    // A class byte of 0x80 or more names a predefined class; anything else starts a name.
    bool ItemClass(TDialogItemTemplate& item) {
        if (Left() >= 1 && Bytes[Pos] >= 0x80) {
            item.PredefinedClass = Bytes[Pos++];
            item.ClassName = std::string(PredefinedClassName(item.PredefinedClass));
            return true;
        }
        return String(item.ClassName);
    }

private:
    // Cannot wrap below zero, because each read checks its length before moving Pos, which
    // therefore never passes the end.
    std::size_t Left() const { return Bytes.size() - Pos; }

    std::span<const std::uint8_t> Bytes;
    std::size_t Pos = 0;
};

bool ReadGeometry(TTemplateReader& in, int& x, int& y, int& cx, int& cy) {
    return in.SignedWord(x) && in.SignedWord(y) && in.SignedWord(cx) && in.SignedWord(cy);
}

bool ReadHeader(TTemplateReader& in, TDialogTemplate& dialog, std::uint8_t& itemCount) {
    // The class is read as a plain string, unlike the menu, so a 0xFF byte there is text and not a
    // number.
    if (!in.Dword(dialog.Style) || !in.Byte(itemCount) ||
        !ReadGeometry(in, dialog.X, dialog.Y, dialog.CX, dialog.CY) ||
        !in.NameOrOrdinal(dialog.Menu) || !in.String(dialog.ClassName) ||
        !in.String(dialog.Caption)) {
        return false;
    }
    // Without this style the font fields are absent and the next bytes already belong to the first
    // item; reading them as a font would shift everything after.
    if ((dialog.Style & DS_SETFONT) == 0) {
        return true;
    }
    std::uint16_t pointSize = 0;
    if (!in.Word(pointSize) || !in.String(dialog.FontFace)) {
        return false;
    }
    dialog.PointSize = pointSize;
    return true;
}

bool ReadItem(TTemplateReader& in, TDialogItemTemplate& item) {
    std::uint8_t createLength = 0;
    // The && operators run from left to right, which keeps the reads in layout order. The length
    // byte must be read before the block it measures; a length of 0 leaves CreateData empty.
    return ReadGeometry(in, item.X, item.Y, item.CX, item.CY) && in.SignedWord(item.Id) &&
           in.Dword(item.Style) && in.ItemClass(item) && in.NameOrOrdinal(item.Text) &&
           in.Byte(createLength) && in.Block(createLength, item.CreateData);
}

} // namespace

std::optional<TDialogTemplate> ParseDialogTemplate(std::span<const std::uint8_t> bytes) {
    TTemplateReader in(bytes);
    TDialogTemplate dialog;
    std::uint8_t itemCount = 0;
    if (!ReadHeader(in, dialog, itemCount)) {
        return std::nullopt;
    }
    // The count is one byte, so a garbled template can ask for 255 items at most.
    dialog.Items.resize(itemCount);
    for (auto& item : dialog.Items) {
        if (!ReadItem(in, item)) {
            return std::nullopt;
        }
    }
    return dialog;
}
