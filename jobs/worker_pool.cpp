#include "jobs/worker_pool.h"

#include <algorithm>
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

unsigned TWorkerPool::HelpersFor(unsigned limit) {
    const unsigned processors = std::thread::hardware_concurrency();
    return processors <= 1 ? 0 : std::min(processors - 1, limit);
}

void TWorkerPool::Start(std::size_t parts, std::function<void(std::size_t)> part) {
    {
        const std::lock_guard<std::mutex> guard(Lock);
        Part = std::move(part);
        Parts = parts;
        NextPart = 0;
        ++Round;
    }
    WorkArrived.notify_all();
}

void TWorkerPool::Finish() {
    std::unique_lock<std::mutex> lock(Lock);
    TakeParts(lock);
    WorkDone.wait(lock, [this] { return NextPart == Parts && Running == 0; });
    Part = nullptr;
}

// Parts are taken one at a time under the lock and run outside it.
void TWorkerPool::TakeParts(std::unique_lock<std::mutex>& lock) {
    while (Part != nullptr && NextPart < Parts) {
        const std::size_t taken = NextPart++;
        ++Running;
        lock.unlock();
        Part(taken); // Part is replaced only once every part has returned
        lock.lock();
        --Running;
    }
    if (Running == 0) {
        WorkDone.notify_all();
    }
}

void TWorkerPool::Serve() {
    std::unique_lock<std::mutex> lock(Lock);
    unsigned long long served = 0;
    for (;;) {
        WorkArrived.wait(lock, [&] { return Stopping || Round != served; });
        if (Stopping) {
            return;
        }
        served = Round;
        TakeParts(lock);
    }
}
