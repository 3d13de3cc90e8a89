// Runs every script of tests/script/corpus/ through the script runner and compares what it
// prints with the .out file beside it; a script whose expected output holds an "ERROR: " line
// must also make the runner fail. Under the sanitizer builds the runner is instrumented too,
// so a leak or a bad access in any script fails its case.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::filesystem::path corpus_dir = std::filesystem::path(VELMORA_SOURCE_DIR) / "tests/script/corpus";
const std::string runner = VELMORA_BINARY_DIR "/tools-host/velmora_script_run";

std::string read_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

struct RunnerResult {
    std::string output;
    int status = -1;
};

RunnerResult run_runner(const std::filesystem::path& script) {
    RunnerResult result;
    const std::string command = "'" + runner + "' '" + script.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::vector<std::filesystem::path> corpus_scripts() {
    std::vector<std::filesystem::path> scripts;
    for (const auto& entry : std::filesystem::directory_iterator(corpus_dir))
        if (entry.path().extension() == ".js") scripts.push_back(entry.path());
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

class ScriptCorpus : public testing::TestWithParam<std::filesystem::path> {};

TEST_P(ScriptCorpus, PrintsTheExpectedText) {
    const std::filesystem::path script = GetParam();
    std::filesystem::path expected_path = script;
    expected_path.replace_extension(".out");
    ASSERT_TRUE(std::filesystem::exists(expected_path)) << expected_path;
    const std::string expected = read_file(expected_path);
    const RunnerResult r = run_runner(script);
    EXPECT_EQ(r.output, expected);
    const bool fails = expected.rfind("ERROR: ", 0) == 0 || expected.find("\nERROR: ") != std::string::npos;
    EXPECT_EQ(r.status, fails ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, ScriptCorpus, testing::ValuesIn(corpus_scripts()),
                         [](const testing::TestParamInfo<std::filesystem::path>& info) {
                             return info.param.stem().string();
                         });

}  // namespace
