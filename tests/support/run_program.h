#pragma once
// Runs a program as a child process, the way a user's shell would, and collects what it printed.

#include <optional>
#include <string>
#include <vector>

struct TProgramRun {
    std::vector<std::string> Args; // Args[0] is the program
    std::string Input;             // its standard input (not a terminal)
    std::string WorkingDirectory;  // empty: the test's own
    // Limits the size of files the child may write, to make a real write failure.
    std::optional<long> FileSizeLimit;
};

struct TProgramResult {
    int ExitStatus = -1; // -1 when it did not exit normally
    int Signal = 0;
    std::string Out;
    std::string Err;
};

TProgramResult RunProgram(const TProgramRun& run);
