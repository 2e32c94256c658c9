// Runs a harness over files and corpus directories without a fuzzing engine, so every input that
// once broke a harness is tried again by each ordinary test run. A broken promise or a sanitizer
// report stops the process, which fails the test.

#include "fuzz/fuzz_target.h"
#include "system/system.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

TFileType TypeOf(const std::string& path) {
    const TFileStatus status = NativeSystem().PathStatus(path, TLinks::Follow);
    return status.Error == 0 ? status.Type : TFileType::Other;
}

// The inputs named on the command line: files as given, directories by their files, sorted so a
// failure is reproduced in the same order.
bool CollectInputs(int argc, char** argv, std::vector<std::string>& inputs) {
    for (int i = 1; i < argc; ++i) {
        const std::string given(argv[i]);
        const TFileType type = TypeOf(given);
        if (type == TFileType::Directory) {
            for (const std::string& name : NativeSystem().ListDirectory(given).Names) {
                const std::string path = given + "/" + name;
                if (TypeOf(path) == TFileType::Regular) {
                    inputs.push_back(path);
                }
            }
        } else if (type == TFileType::Regular) {
            inputs.push_back(given);
        } else {
            std::fprintf(stderr, "replay: no such file or directory: %s\n", argv[i]);
            return false;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return true;
}

bool ReadInput(const std::string& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> inputs;
    if (argc < 2 || !CollectInputs(argc, argv, inputs)) {
        std::fprintf(stderr, "Usage: %s FILE-OR-CORPUS-DIRECTORY...\n", argv[0]);
        return 2;
    }
    FuzzReplaying = true;
    std::vector<std::uint8_t> bytes;
    for (const std::string& input : inputs) {
        if (!ReadInput(input, bytes)) {
            std::fprintf(stderr, "replay: cannot read %s\n", input.c_str());
            return 1;
        }
        std::fprintf(stderr, "replay: %s\n", input.c_str());
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::fprintf(stderr, "replay: %zu inputs, no failure\n", inputs.size());
    return 0;
}
