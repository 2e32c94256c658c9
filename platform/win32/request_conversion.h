#pragma once
// The run's requests in the system's terms: box styles and the open-file dialog's filter list.
// Plain logic, apart from the system's headers so that it can be checked on its own.

#include <cstdint>
#include <string>

namespace win32native {

// The system's MB_* style for the window library's: the button set, the icon and the default
// button, whose values the system kept from the 16-bit one; bits the program never uses are left
// out, so no box gets a behaviour the run did not ask for.
unsigned SystemBoxStyle(unsigned style);

// The request's filter list ("Chart of Accts (*.iif)\0*.iif\0...\0\0") as the system's dialog
// reads it: the same texts in UTF-16, each ended by a zero, the list by one more. An odd text at
// the end, without its pattern, is dropped, since the dialog would read it as a pair.
std::wstring SystemFilterList(const std::string& filter);

} // namespace win32native
