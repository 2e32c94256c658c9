#include "platform/backend.h"

#include "platform/windows_api.h"

namespace {

// Stands in when nobody is there to answer: tools and tests that never install a backend still
// run to the end, every box counts as read and every file request as cancelled.
class TNoUserBackend : public TBackend {
public:
    TSize ScreenSize() override { return {640, 480}; }
    TSize DialogBaseUnits(int, std::string_view) override { return {6, 12}; }
    TSize FrameSize(std::uint32_t) override { return {0, 0}; }
    int ShowMessageBox(HWND, std::string_view, std::string_view, unsigned, TBoxLook) override {
        return IDOK;
    }
    bool AskOpenFileName(OPENFILENAME&, std::uint32_t* extendedError) override {
        if (extendedError != nullptr) {
            *extendedError = 0;
        }
        return false;
    }
};

TNoUserBackend& NoUserBackend() {
    static TNoUserBackend backend;
    return backend;
}

TBackend*& CurrentBackend() {
    static TBackend* current = &NoUserBackend();
    return current;
}

} // namespace

int TBackend::RunMessageLoop(const std::function<void()>& idle) {
    int status = 0;
    while (!TakeQuit(&status)) {
        idle();
    }
    return status;
}

void TBackend::PostQuit(int status) {
    QuitWaiting = true;
    QuitStatus = status;
}

bool TBackend::TakeQuit(int* status) {
    if (!QuitWaiting) {
        return false;
    }
    QuitWaiting = false;
    *status = QuitStatus;
    return true;
}

TBackend& Backend() {
    return *CurrentBackend();
}

TBackend* SetBackend(TBackend* backend) {
    TBackend* previous = CurrentBackend();
    CurrentBackend() = backend != nullptr ? backend : &NoUserBackend();
    return previous;
}
