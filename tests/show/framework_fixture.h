// Helpers of the 3D framework's tests: scratch folders with files, and the run folder.
#pragma once
#include <string>

// A new empty folder under /tmp (absolute path, no trailing slash).
std::string framework_scratch_folder();
// Writes `text` to `path`, making its folders.
void framework_write(const std::string& path, const std::string& text);
// The build's run folder, where the generated content lies.
std::string framework_run_folder();

// Changes the working directory for a scope and changes it back.
class ScopedChdir {
public:
    explicit ScopedChdir(const std::string& folder);
    ~ScopedChdir();

private:
    std::string previous_;
};
