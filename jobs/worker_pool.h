#pragma once
// A few threads that run the parts of one piece of work side by side with the thread that asks
// for it, and hand control back only when every part is done. Made once for a job, so that a
// thread is never started per piece of work.

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TWorkerPool {
public:
    // Starts up to `helpers` threads; fewer when the system refuses more, none for 0.
    explicit TWorkerPool(unsigned helpers);
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;
    ~TWorkerPool();

    // The threads that share a piece of work: the helpers and the caller.
    unsigned Threads() const { return static_cast<unsigned>(Helpers.size()) + 1; }
    // Calls part(i) once for every i below parts, on the helpers and on the calling thread, in
    // two halves, so that the caller can do other work while the helpers begin: Start hands the
    // parts to the helpers and returns at once; Finish takes the parts still waiting on the
    // calling thread and returns when all calls have returned. Only as many helpers are woken
    // as there are parts beside the caller's own, so a single part runs on the calling thread
    // alone, in Finish. Every Start needs its Finish. What a part throws is thrown by Finish,
    // once every part has returned (the first, when several throw).
    void Start(std::size_t parts, std::function<void(std::size_t)> part);
    void Finish();

    // The most helpers HelpersFor gives: more threads only contend for the memory they wait on.
    static constexpr unsigned MaxHelpers = 7;
    // One helper per processor beside the calling thread, at most `limit` and MaxHelpers; none
    // on one processor.
    static unsigned HelpersFor(unsigned limit, unsigned processors);
    // The same for the processors this process may run on.
    static unsigned HelpersFor(unsigned limit);

private:
    void Serve();
    void TakeParts(std::unique_lock<std::mutex>& lock);

    std::mutex Lock;
    std::condition_variable WorkArrived;
    std::condition_variable WorkDone;
    std::function<void(std::size_t)> Part;
    std::size_t Parts = 0;
    std::size_t NextPart = 0;
    std::size_t Running = 0;      // parts taken and not yet finished
    unsigned long long Round = 0; // counts the rounds shared with the helpers
    bool Shared = false;          // whether the helpers take parts of this round
    bool Stopping = false;
    std::exception_ptr Thrown; // by a part of this round
    std::vector<std::thread> Helpers;
};
