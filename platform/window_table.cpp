/*
 * Owns the window records and answers whether a handle is still live. A record enters the owning
 * list, the live set and its parent's children together, and leaves all three when freed. The
 * backend is not called here; callers that need it told do so themselves.
 */
#include "platform/window_table.h"

#include "platform/control_classes.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace {

struct TWindowTable {
    std::vector<std::unique_ptr<TWindowRecord>> Records; // creation order
    // Holds the same windows as Records, so a handle can be checked by its value alone.
    std::unordered_set<HWND> Live;
};

TWindowTable& Table() {
    static TWindowTable table;
    return table;
}

void Unlink(HWND window) {
    // Reads the window's own record, so it must run before that record is freed.
    if (window->Parent != nullptr && IsLiveWindow(window->Parent)) {
        auto& siblings = window->Parent->Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
    }
}

} // namespace

HWND MakeWindowQuietly(const TWindowCreation& creation) {
    if (creation.Parent != nullptr && !IsLiveWindow(creation.Parent)) {
        return nullptr;
    }
    // Made before the record, so a refused class or creation data leaves nothing to undo.
    auto proc = MakeWindowProc(creation.ClassName, creation.CreateData);
    if (proc == nullptr) {
        return nullptr;
    }
    auto record = std::make_unique<TWindowRecord>();
    record->ClassName = creation.ClassName;
    record->Id = creation.Id;
    record->Style = creation.Style;
    record->Text = creation.Text;
    record->Rect = creation.Rect;
    record->Parent = creation.Parent;
    record->Owner = creation.Parent == nullptr ? creation.Owner : nullptr;
    record->Visible = (creation.Style & WS_VISIBLE) != 0;
    record->CreateData.assign(creation.CreateData.begin(), creation.CreateData.end());
    record->Proc = std::move(proc);

    // The record stays at this address when its owning pointer moves into the list or the list
    // grows, so the pointer can serve as the handle.
    HWND window = record.get();
    Table().Records.push_back(std::move(record));
    Table().Live.insert(window);
    if (window->Parent != nullptr) {
        window->Parent->Children.push_back(window);
    }
    return window;
}

void DiscardWindowQuietly(HWND window) {
    if (!IsLiveWindow(window)) {
        return;
    }
    // Copied because freeing a child removes it from window->Children during the loop.
    const std::vector<HWND> children = window->Children;
    for (HWND child : children) {
        DiscardWindowQuietly(child);
    }
    FreeWindowRecord(window);
}

void FreeWindowRecord(HWND window) {
    if (!IsLiveWindow(window)) {
        return;
    }
    Unlink(window);
    auto& table = Table();
    // From here on IsLiveWindow answers false, even for calls made while the procedure is being
    // destroyed.
    table.Live.erase(window);
    // Moved out first: the window procedure's destructor may call back into the window system.
    std::unique_ptr<TWindowRecord> record;
    const auto found = std::find_if(table.Records.begin(), table.Records.end(),
                                    [window](const auto& r) { return r.get() == window; });
    if (found != table.Records.end()) {
        record = std::move(*found);
        table.Records.erase(found);
    }
}

bool IsLiveWindow(HWND window) {
    return window != nullptr && Table().Live.count(window) != 0;
}

std::vector<HWND> LiveWindows() {
    // The result is a snapshot, so a caller can destroy windows while walking it, but later
    // entries may then be dead.
    std::vector<HWND> windows;
    for (const auto& record : Table().Records) {
        windows.push_back(record.get());
    }
    return windows;
}
