#pragma once
// The transfer import on any bytes given as GLXFER.DAT, against the small chart, with every
// promise about what it leaves behind checked. Shared by the byte-level and the structure-aware
// harness, which differ only in the inputs they make.

#include <string_view>

// Stops the process (FuzzFailure) when the import broke a promise, or when the check before a
// link (the same import with an observer) comes to another verdict than the link.
void CheckTransferImport(std::string_view transfer);
