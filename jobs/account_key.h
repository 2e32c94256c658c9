#pragma once
// One account of the chart: the text "number<TAB>name". Keys are equal when their number parts
// are the same bytes (0100 and 100 differ); they order by the full numeric value of the number
// part (9, 10, 100; letters and an empty number read as 0).

#include <cstddef>
#include <string>
#include <string_view>

class TAccountKey {
public:
    explicit TAccountKey(std::string text);

    bool IsEqual(const TAccountKey& other) const { return NumberPart() == other.NumberPart(); }
    bool IsLessThan(const TAccountKey& other) const { return OrderValue < other.OrderValue; }

    // The parts are views into the key's own text, valid while the key lives.
    std::string_view NumberPart() const { return std::string_view(Text).substr(0, Tab); }
    std::string_view NamePart() const;
    const std::string& KeyText() const { return Text; }
    long long Value() const { return OrderValue; }

private:
    std::string Text;
    std::size_t Tab;
    long long OrderValue;
};
