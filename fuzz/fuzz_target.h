#pragma once
// The entry point every harness defines. libFuzzer calls it with generated inputs; the replay
// program calls it with the files of a corpus, so a build without a fuzzing engine still runs
// every input that ever made a harness fail.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

// Set by the replay program, which has no rate to keep: a harness that, under the fuzzer, checks
// each input in one of several ways (picked from the input) then checks it in every way.
inline bool FuzzReplaying = false;
