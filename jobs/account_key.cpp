/*
 * Splits an account's text at its first tab and reads the number's order value once, so that
 * comparing keys parses nothing.
 */
#include "jobs/account_key.h"

#include "jobs/decimal.h"

#include <utility>

TAccountKey::TAccountKey(std::string text) : Text(std::move(text)) {
    Tab = Text.find('\t');
    if (Tab == std::string::npos) {
        // Text without a tab is all number, and its name is empty.
        Tab = Text.size();
    }
    OrderValue = ReadDecimalInteger(NumberPart());
}

std::string_view TAccountKey::NamePart() const {
    if (Tab >= Text.size()) {
        return {};
    }
    return std::string_view(Text).substr(Tab + 1);
}
