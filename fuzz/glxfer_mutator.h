#pragma once
// Mutations of GLXFER.DAT that keep its layout, so that most inputs get past the header check
// and the record reader and reach the conversion: the header keeps its signature and origin mark
// and the records their 126 characters, while fields change one at a time to the values the
// import decides on (account numbers of the harness's chart and their near misses, amounts at
// the edges of their width and sign, record counts beside the real count, line ends, records
// cut at a field, duplicated or removed). Some of the time the bytes are mutated blindly
// instead, so that the fuzzer still leaves the layout.

#include <cstddef>
#include <cstdint>

// The fuzzing engine's own byte-level mutation (LLVMFuzzerMutate).
using TByteMutation = std::size_t (*)(std::uint8_t* data, std::size_t size, std::size_t maxSize);

// Mutates the size bytes at data in place, into at most maxSize bytes; returns the new size.
// The same seed gives the same mutation.
std::size_t MutateGlxfer(std::uint8_t* data, std::size_t size, std::size_t maxSize, unsigned seed,
                         TByteMutation bytes);

// The header and first records of one input followed by the later records of the other, into
// out (at most maxOutSize bytes); returns the size.
std::size_t CrossOverGlxfer(const std::uint8_t* first, std::size_t firstSize,
                            const std::uint8_t* second, std::size_t secondSize, std::uint8_t* out,
                            std::size_t maxOutSize, unsigned seed);
