#pragma once
// The entry point every harness defines. libFuzzer calls it with generated inputs; the replay
// program calls it with the files of a corpus, so a build without a fuzzing engine still runs
// every input that ever made a harness fail.

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
