#pragma once
// Class, resource and painter names have always been found whatever their case ("METER",
// "Meter"); tables keep them under this folded key.

#include <algorithm>
#include <string>
#include <string_view>

inline std::string NameKey(std::string_view name) {
    std::string key(name);
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return key;
}
