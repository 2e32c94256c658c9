#pragma once
// Windows only: a file held open the way another program may hold it, sharing nothing, so that
// opening, replacing or deleting it meets a sharing violation until the hold is released.

#include <memory>
#include <string>

// Held while the result lives; an empty result when the file could not be opened.
std::shared_ptr<void> HoldWithoutSharing(const std::string& path);
