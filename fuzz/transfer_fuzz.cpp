// The transfer import on any bytes given as GLXFER.DAT, against a small chart: it either fails
// with a message and leaves every file as it was, or writes a well-formed GLXFER.IIF and changes
// exactly the record count of GLXFER.DAT.

#include "fuzz/fuzz_target.h"
#include "fuzz/transfer_check.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CheckTransferImport(std::string_view(reinterpret_cast<const char*>(data), size));
    return 0;
}
