// Window classes registered from a description: their windows handle no messages of their own,
// and the description (icon, background brush) is what backends show them with.

#include "platform/control_classes.h"
#include "platform/name_key.h"
#include "platform/windows_api.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>

namespace {

struct TClassEntry {
    std::string Name; // keeps the text that the description's lpszClassName points to
    WNDCLASS Description;
};

std::map<std::string, TClassEntry>& Described() {
    static std::map<std::string, TClassEntry> classes;
    return classes;
}

// Classes that were once described: after UnregisterClass they need describing again, although
// the control class table still knows their name.
std::set<std::string>& EverDescribed() {
    static std::set<std::string> names;
    return names;
}

} // namespace

bool RegisterClass(const WNDCLASS& description) {
    if (description.lpszClassName == nullptr || *description.lpszClassName == '\0') {
        return false;
    }
    const std::string name = description.lpszClassName;
    RegisterControlClass(name, MakePlainWindowProc);
    TClassEntry& entry = Described()[NameKey(name)];
    entry.Name = name;
    entry.Description = description;
    entry.Description.lpszClassName = entry.Name.c_str();
    entry.Description.lpszMenuName = nullptr; // windows of this system carry no menu
    EverDescribed().insert(NameKey(name));
    return true;
}

bool UnregisterClass(std::string_view className) {
    return Described().erase(NameKey(className)) != 0;
}

bool GetClassInfo(std::string_view className, WNDCLASS* description) {
    const auto found = Described().find(NameKey(className));
    if (found == Described().end()) {
        return false;
    }
    if (description != nullptr) {
        *description = found->second.Description;
    }
    return true;
}

bool ClassNeedsDescription(std::string_view className) {
    if (GetClassInfo(className, nullptr)) {
        return false;
    }
    return !IsControlClassRegistered(className) || EverDescribed().count(NameKey(className)) != 0;
}
