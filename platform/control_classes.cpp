/*
 * Maps window class names to factories and makes a window procedure object from the one found.
 * Names pass through NameKey both when stored and when looked up, so the two always meet in the
 * same form. Registration and lookup share one table, filled with the built-in classes on first
 * use.
 */
#include "platform/control_classes.h"

#include "platform/custom_controls.h"
#include "platform/name_key.h"

#include <algorithm>
#include <cctype>
#include <map>

namespace {

using TClassTable = std::map<std::string, TWindowProcFactory>;

TClassTable& RawTable() {
    // Built at the first call, so it exists even for a caller that runs during static
    // initialization.
    static TClassTable table;
    return table;
}

// The built-in classes arrive the first time anybody looks, so no start-up code has to remember
// them. The flag is set before registering, because registering looks at the table again.
TClassTable& Table() {
    static bool builtInsRegistered = false;
    if (!builtInsRegistered) {
        builtInsRegistered = true;
        RawTable()[NameKey(StaticClassName)] = MakePlainWindowProc;
        RawTable()[NameKey(PlainWindowClassName)] = MakePlainWindowProc;
        RawTable()[NameKey(SystemDialogClassName)] = MakePlainWindowProc;
        RegisterCustomControlClasses();
    }
    return RawTable();
}

} // namespace

std::unique_ptr<TWindowProc> MakePlainWindowProc(std::span<const std::uint8_t>) {
    return std::make_unique<TWindowProc>();
}

bool RegisterControlClass(std::string_view className, TWindowProcFactory factory) {
    if (className.empty() || !factory) {
        return false;
    }
    // Going through Table() puts the built-ins in first, so a replacement for one of them is not
    // overwritten by their later arrival.
    Table()[NameKey(className)] = std::move(factory);
    return true;
}

bool IsControlClassRegistered(std::string_view className) {
    return Table().count(NameKey(className)) != 0;
}

std::unique_ptr<TWindowProc> MakeWindowProc(std::string_view className,
                                            std::span<const std::uint8_t> createData) {
    const auto found = Table().find(NameKey(className));
    if (found == Table().end()) {
        return nullptr;
    }
    // The factory's own nullptr passes through, so the caller cannot tell refused creation data
    // from an unknown class.
    return found->second(createData);
}

std::string_view PredefinedClassName(std::uint8_t classByte) {
    switch (classByte) {
    case 0x80:
        return "Button";
    case 0x81:
        return "Edit";
    case 0x82:
        return StaticClassName;
    case 0x83:
        return "ListBox";
    case 0x84:
        return "ScrollBar";
    case 0x85:
        return "ComboBox";
    default:
        return {};
    }
}
