// Runs the document tests of the html5lib tree-construction suite through our tokenizer and tree builder:
// each test's tree is printed in the suite's "| " format and compared with its #document section. Fragment
// tests and tests marked #script-on are skipped; the rest run with scripting off.
//
// Usage: TreeConstructionConformance [--all] [--file NAME] [DIRECTORY]
//   --all        print every failure, not only the first few
//   --file NAME  run only the .dat files whose name contains NAME
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "QuiverbedCore/HTML/HTMLParser.h"
#include "QuiverbedCore/HTML/ParsedDocument.h"

namespace {

// The pass count this tree builder reached; the run fails below it, so a regression shows.
constexpr std::size_t kPassFloor = 1592;
constexpr std::size_t kFailuresShown = 5;
// Generous: the suite tests tree construction, not our limits.
constexpr std::int64_t kMaximumNodes = 10'000'000;
constexpr std::int64_t kMaximumDepth = 100'000;

struct TestCase {
    std::string file;
    std::size_t number = 0;
    std::string data;
    std::string expected;
    bool fragment = false;
    bool scriptOn = false;
};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

// Tests are separated by an empty line before the next "#data" line.
std::vector<TestCase> readTests(const std::filesystem::path& path) {
    std::vector<TestCase> tests;
    std::string contents = readFile(path);
    constexpr std::string_view kSeparator = "\n\n#data\n";
    constexpr std::string_view kFirst = "#data\n";
    if (!contents.starts_with(kFirst)) return tests;
    std::vector<std::string_view> chunks;
    std::string_view rest = std::string_view(contents).substr(kFirst.size());
    while (true) {
        const auto next = rest.find(kSeparator);
        if (next == std::string_view::npos) {
            chunks.push_back(rest);
            break;
        }
        chunks.push_back(rest.substr(0, next + 1));
        rest = rest.substr(next + kSeparator.size());
    }
    for (std::string_view chunk : chunks) {
        TestCase test;
        test.file = path.filename().string();
        test.number = tests.size() + 1;
        const auto errors = chunk.find("\n#errors\n");
        if (errors == std::string_view::npos) continue;
        test.data = std::string(chunk.substr(0, errors));
        const std::string_view sections = chunk.substr(errors + 1);
        test.fragment = sections.find("\n#document-fragment\n") != std::string_view::npos;
        test.scriptOn = sections.find("\n#script-on\n") != std::string_view::npos;
        const auto document = sections.find("\n#document\n");
        if (document == std::string_view::npos) continue;
        std::string expected(sections.substr(document + std::string_view("\n#document\n").size()));
        while (!expected.empty() && expected.back() == '\n') expected.pop_back();
        test.expected = expected + "\n";
        tests.push_back(std::move(test));
    }
    return tests;
}

}  // namespace

int main(int argc, char** argv) {
    bool showAll = false;
    std::string fileFilter;
    std::filesystem::path directory = std::filesystem::path(QUIVERBED_HTML5LIB_TESTS_DIR) / "tree-construction";
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "--all") showAll = true;
        else if (argument == "--file" && i + 1 < argc) fileFilter = argv[++i];
        else directory = argument;
    }

    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const bool selected = entry.path().filename().string().find(fileFilter) != std::string::npos;
        if (entry.path().extension() == ".dat" && selected) {
            files.push_back(entry.path());
        }
    }
    std::sort(files.begin(), files.end());

    std::size_t passed = 0;
    std::size_t total = 0;
    std::size_t shown = 0;
    for (const auto& file : files) {
        for (const auto& test : readTests(file)) {
            if (test.fragment || test.scriptOn) continue;
            ++total;
            std::string actual;
            try {
                actual = quiverbed::HTMLParser::parse(test.data, kMaximumNodes, kMaximumDepth).dump();
            } catch (const std::exception& error) {
                actual = std::string("exception: ") + error.what() + "\n";
            }
            if (actual == test.expected) {
                ++passed;
                continue;
            }
            if (showAll || shown < kFailuresShown) {
                ++shown;
                std::cout << "FAIL " << test.file << " #" << test.number << "\n--- data\n" << test.data
                          << "\n--- expected\n" << test.expected << "--- actual\n" << actual << "\n";
            }
        }
    }
    std::cout << "tree-construction: " << passed << " of " << total << " passed\n";
    return passed >= kPassFloor ? 0 : 1;
}
