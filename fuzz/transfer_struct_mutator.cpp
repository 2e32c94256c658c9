// The fuzzing engine's hooks for the structure-aware transfer harness. Only the libFuzzer build
// has them: the replay program runs the corpus and mutates nothing.

#include "fuzz/glxfer_mutator.h"

#include <cstddef>
#include <cstdint>

extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
    return MutateGlxfer(data, size, maxSize, seed, LLVMFuzzerMutate);
}

extern "C" std::size_t LLVMFuzzerCustomCrossOver(const std::uint8_t* first, std::size_t firstSize,
                                                 const std::uint8_t* second, std::size_t secondSize,
                                                 std::uint8_t* out, std::size_t maxOutSize,
                                                 unsigned int seed) {
    return CrossOverGlxfer(first, firstSize, second, secondSize, out, maxOutSize, seed);
}
