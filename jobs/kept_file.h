#pragma once
// How a link folder of the history keeps a file: a second name for the file in place, or a copy
// where the file system keeps one name per file. Shared by the link that makes the folder and
// the repair of one a killed run left.

#include <string>
#include <string_view>

// Gives the folder a name for the file, a hard link where the file system has them, else a
// copy that gets its name only once its bytes are on the disk. 0 or an errno code; a failed copy
// leaves no temporary behind.
int KeepFileIn(const std::string& file, const std::string& folder);

// The temporary name of a file's copy in a link folder while it is being made.
std::string CopyTemporaryName(std::string_view name);
