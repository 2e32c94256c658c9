// The transfer import on GLXFER.DAT files that keep their layout (glxfer_mutator.h makes them),
// with the same promises as the byte-level harness: so the fuzzer spends its time on the
// conversion of records and the ends of the file rather than on headers that fail the check.

#include "fuzz/fuzz_target.h"
#include "fuzz/transfer_check.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckTransferImport(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
