#include "app/unexpected_error.h"

#include "app/link_texts.h"
#include "app/link_window.h"

#include <cstdlib>
#include <exception>
#include <mutex>

namespace {

struct TNoted {
    TRunProgress Progress = TRunProgress::Unchanged;
    std::string Chart;
};

std::mutex NotedGuard;
TNoted Noted;
std::function<void(const std::string&)> Teller;

// What the run left, as the line tells it after the error.
std::string LeftText(const TNoted& noted) {
    const std::string waiting = std::string(TransferFileName) + " still waits to be linked.";
    switch (noted.Progress) {
    case TRunProgress::Unchanged:
        break;
    case TRunProgress::ChartWritten:
        return std::string(ChartFileName) + " was written, " + waiting;
    case TRunProgress::LinkWritten:
        return DeriveLinkPaths(noted.Chart).Import + " is complete, but " + TransferFileName +
               " may not be marked as imported: running the link again could import the same "
               "transactions twice.";
    case TRunProgress::Completed:
        return "the link completed: import " + DeriveLinkPaths(noted.Chart).Import + " in " +
               AccountingProgramName + ".";
    }
    return "nothing was changed.";
}

std::string WhatOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return thrown.what();
    } catch (...) {
        return "an exception of unknown kind";
    }
}

// An exception that ends a helper thread cannot be caught on the program's own: the run does
// not unwind, and its temporary files stay for the next run to clear, as after a kill.
[[noreturn]] void Terminated() {
    const std::exception_ptr error = std::current_exception();
    if (Teller) {
        Teller(UnexpectedErrorText(error ? WhatOf(error) : "the program could not go on"));
    }
    std::_Exit(ExitUnexpected);
}

} // namespace

void NoteRunProgress(TRunProgress progress, std::string_view chart) {
    const std::lock_guard hold(NotedGuard);
    Noted = TNoted{progress, std::string(chart)};
}

std::string UnexpectedErrorText(std::string_view what) {
    TNoted noted;
    {
        const std::lock_guard hold(NotedGuard);
        noted = Noted;
    }
    return "Unexpected error: " + std::string(what) + "; " + LeftText(noted);
}

int RunGuarded(const std::function<int()>& body,
               const std::function<void(const std::string&)>& tell) {
    Teller = tell;
    std::set_terminate(Terminated);
    try {
        return body();
    } catch (...) {
        tell(UnexpectedErrorText(WhatOf(std::current_exception())));
    }
    return ExitUnexpected;
}
