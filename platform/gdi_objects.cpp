// Brushes, icons and cursors: small handles that the window system hands out and backends read.

#include "platform/windows_api.h"

#include <algorithm>
#include <map>
#include <memory>

struct TBrushObject {
    COLORREF Color = 0;
};

struct TCursorResource {
    int Id = 0;
};

namespace {

// Owns the brushes. A handle is the address of the object itself, which stays put when the vector
// grows or closes a gap.
std::vector<std::unique_ptr<TBrushObject>>& LiveBrushes() {
    static std::vector<std::unique_ptr<TBrushObject>> brushes;
    return brushes;
}

// Compares addresses without following the handle, so one that was already deleted is simply not
// found.
auto FindBrush(HBRUSH brush) {
    auto& brushes = LiveBrushes();
    return std::find_if(brushes.begin(), brushes.end(),
                        [brush](const auto& live) { return live.get() == brush; });
}

std::map<int, TIconResource>& Icons() {
    static std::map<int, TIconResource> icons;
    return icons;
}

} // namespace

HBRUSH CreateSolidBrush(COLORREF color) {
    LiveBrushes().push_back(std::make_unique<TBrushObject>(TBrushObject{color}));
    return LiveBrushes().back().get();
}

bool DeleteObject(HBRUSH brush) {
    const auto found = FindBrush(brush);
    if (brush == nullptr || found == LiveBrushes().end()) {
        return false;
    }
    // Frees the brush, so BrushColor gives nothing for this handle afterwards.
    LiveBrushes().erase(found);
    return true;
}

std::optional<COLORREF> BrushColor(HBRUSH brush) {
    const auto found = FindBrush(brush);
    if (brush == nullptr || found == LiveBrushes().end()) {
        return std::nullopt;
    }
    return (*found)->Color;
}

int LiveBrushCount() {
    return static_cast<int>(LiveBrushes().size());
}

void RegisterIconResource(TIconResource icon) {
    // The id is taken before the icon is moved from.
    const int id = icon.Id;
    Icons()[id] = std::move(icon);
}

HICON LoadIcon(HINSTANCE, int id) {
    // Map entries do not move, so a handle outlasts later registrations; registering the same id
    // again changes the icon behind it.
    const auto found = Icons().find(id);
    return found != Icons().end() ? &found->second : nullptr;
}

// Every cursor the program names is the arrow; the backend shows its own.
HCURSOR LoadCursor(HINSTANCE, int) {
    // Static, so each call returns the same lasting handle.
    static const TCursorResource arrow{IDC_ARROW};
    return &arrow;
}
