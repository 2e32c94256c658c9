#pragma once
// The transfer import on any bytes given as GLXFER.DAT, against the small chart, with every
// promise about what it leaves behind checked. Shared by the byte-level and the structure-aware
// harness, which differ only in the inputs they make.

#include <string_view>

// Stops the process (FuzzFailure) when the import broke a promise.
void CheckTransferImport(std::string_view transfer);
