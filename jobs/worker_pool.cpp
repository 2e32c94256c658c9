#include "jobs/worker_pool.h"

#include "system/system.h"

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

TWorkerPool::TWorkerPool(unsigned helpers) {
    Helpers.reserve(helpers);
    for (unsigned i = 0; i < helpers; ++i) {
        try {
            Helpers.emplace_back([this] { Serve(); });
        } catch (const std::system_error&) {
            break; // the work goes on with the threads there are
        }
    }
}

TWorkerPool::~TWorkerPool() {
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
    }
    WorkArrived.notify_all();
    for (std::thread& helper : Helpers) {
        helper.join();
    }
}

unsigned TWorkerPool::HelpersFor(unsigned limit, unsigned processors) {
    return processors <= 1 ? 0 : std::min({processors - 1, limit, MaxHelpers});
}

unsigned TWorkerPool::HelpersFor(unsigned limit) {
    // A process started on a few processors (taskset, a container's share) has no use for a
    // helper on each processor of the machine.
    return HelpersFor(limit, System().UsableProcessors());
}

// Helpers take parts only of a round that is shared with them, so a helper that wakes late, or
// for no reason, never takes the part that a round left to the calling thread.
void TWorkerPool::Start(std::size_t parts, std::function<void(std::size_t)> part) {
    const std::size_t wake = std::min(parts > 0 ? parts - 1 : 0, Helpers.size());
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Part = std::move(part);
        Parts = parts;
        NextPart = 0;
        Shared = wake > 0;
        Round += Shared ? 1 : 0;
    }
    if (wake > 0 && wake == Helpers.size()) {
        WorkArrived.notify_all();
        return;
    }
    for (std::size_t i = 0; i < wake; ++i) {
        WorkArrived.notify_one();
    }
}

void TWorkerPool::Finish() {
    std::unique_lock<std::mutex> lock(Lock);
    TakeParts(lock);
    WorkDone.wait(lock, [this] { return NextPart == Parts && Running == 0; });
    Part = nullptr;
    if (Thrown) {
        const std::exception_ptr thrown = std::exchange(Thrown, nullptr);
        lock.unlock();
        std::rethrow_exception(thrown);
    }
}

// Parts are taken one at a time under the lock and run outside it.
void TWorkerPool::TakeParts(std::unique_lock<std::mutex>& lock) {
    while (Part != nullptr && NextPart < Parts) {
        const std::size_t taken = NextPart++;
        ++Running;
        lock.unlock();
        std::exception_ptr thrown;
        try {
            Part(taken); // Part is replaced only once every part has returned
        } catch (...) {
            thrown = std::current_exception();
        }
        lock.lock();
        if (thrown && !Thrown) {
            Thrown = thrown;
        }
        --Running;
    }
    if (Running == 0) {
        WorkDone.notify_all();
    }
}

void TWorkerPool::Serve() {
    System().KeepInterruptionsOffThisThread();
    std::unique_lock<std::mutex> lock(Lock);
    unsigned long long served = 0;
    for (;;) {
        WorkArrived.wait(lock, [&] { return Stopping || (Shared && Round != served); });
        if (Stopping) {
            return;
        }
        served = Round;
        TakeParts(lock);
    }
}
