#pragma once
// Binds the test to one of the processors it may run on, as `taskset -c N` or `start /affinity`
// would start the program, and gives it its processors back when it goes. On Linux the calling
// thread is bound (the affinity that the program reads is its thread's); on Windows the process.

#ifndef _WIN32
#include <sched.h>
#endif

class TOneProcessor {
public:
    TOneProcessor();
    ~TOneProcessor();
    TOneProcessor(const TOneProcessor&) = delete;
    TOneProcessor& operator=(const TOneProcessor&) = delete;

    // How many processors were allowed before; 0 when the system did not say.
    unsigned AllowedBefore() const { return Before; }
    // False when the system refused to bind.
    bool Bound() const { return IsBound; }

private:
    unsigned Before = 0;
    bool IsBound = false;
#ifdef _WIN32
    unsigned long long Mask = 0;
#else
    cpu_set_t Saved{};
#endif
};
