#pragma once
// Temporary files that a killed run left behind. A target is written to
// ".<target name>.ferrox-<pid>-<n>.tmp" beside it; such a file only outlives its run when the run
// died before renaming it over the target, and then nothing will ever rename it.

#include "system/system.h"

#include <initializer_list>
#include <string>
#include <string_view>

// True for a name that a job gives a temporary file of the target.
bool IsTemporaryNameOf(std::string_view fileName, std::string_view targetName);

// Removes the regular files in directory (ending with a separator, or empty for the working
// directory) that are temporary files of one of the targets and were last changed before the
// moment given (System().Now() when the run began). Call it only while the directory's link lock
// is held, so no running job's file can be among them. Returns how many went.
int RemoveStaleTemporaries(const std::string& directory,
                           std::initializer_list<std::string_view> targetNames, TInstant before);
