// Runs the html5lib tokenizer tests against HTMLTokenizer: every test once per initial state it names, comparing
// the tokens (adjacent characters coalesced on both sides) and the number of parse errors.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "QuiverbedCore/HTML/HTMLTokenizer.h"
#include "QuiverbedCore/Text/Unicode.h"

namespace {

using nlohmann::json;
using quiverbed::HTMLToken;
using quiverbed::HTMLTokenizer;

// Every run passes today; a change that breaks one fails the suite.
constexpr int kPassingFloor = 7028;
// Limits only the printed details. Failures past the eighth still lower the pass count.
constexpr int kFailuresShown = 8;

// Files left out whole, and why.
struct SkippedFile {
    // Compared with the file name alone, without its directory.
    const char* name;
    const char* reason;
};
constexpr SkippedFile kSkippedFiles[] = {
    {"xmlViolation.test",
     "expects the coercions that turn an HTML DOM into an XML infoset, which is not the tokenizer's output"},
};
// A lone surrogate cannot occur in the tokenizer's input, which is decoded, valid UTF-8 (the decoder has already
// replaced it); the tests that feed one are counted as skipped.
constexpr const char* kSurrogateSkipReason = "input holds a lone surrogate, which valid UTF-8 cannot carry";

// Translates the state names used in the test files. A name not listed gives nothing, which main
// counts as a run that did not pass, so a new state in the tests cannot go unnoticed.
std::optional<HTMLTokenizer::State> stateNamed(const std::string& name) {
    if (name == "Data state") return HTMLTokenizer::State::data;
    if (name == "PLAINTEXT state") return HTMLTokenizer::State::plaintext;
    if (name == "RCDATA state") return HTMLTokenizer::State::rcdata;
    if (name == "RAWTEXT state") return HTMLTokenizer::State::rawtext;
    if (name == "Script data state") return HTMLTokenizer::State::scriptData;
    if (name == "CDATA section state") return HTMLTokenizer::State::cdataSection;
    return std::nullopt;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads \uHHHH at `at`, or nothing.
std::optional<char32_t> escapeAt(const std::string& text, std::size_t at) {
    // An escape is six characters long, so the length test must come before any indexing. An
    // escape ending exactly at the end of the text is still accepted.
    if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return std::nullopt;
    char32_t value = 0;
    for (std::size_t i = at + 2; i < at + 6; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0) return std::nullopt;
        // Each digit shifts the earlier ones by four bits: 0041 goes through 0, 0, 4 and 65, the
        // letter A.
        value = value * 16 + static_cast<char32_t>(digit);
    }
    return value;
}

// The second round of unescaping of "doubleEscaped" tests; nothing when it yields a lone surrogate.
std::optional<std::string> unescape(const std::string& text) {
    std::string out;
    // The header has no increment because the step varies: one byte for plain text, six for an
    // escape, twelve for a surrogate pair.
    for (std::size_t i = 0; i < text.size();) {
        const auto value = escapeAt(text, i);
        if (!value) {
            // Bytes outside an escape are copied singly, so multi-byte UTF-8 sequences pass
            // through intact.
            out.push_back(text[i++]);
            continue;
        }
        i += 6;
        char32_t scalar = *value;
        if (scalar >= 0xD800 && scalar <= 0xDBFF) {
            // i already stands behind the first escape, so the low half must follow directly. At
            // the end of the text escapeAt gives nothing, and the lone high half fails the whole
            // string.
            const auto low = escapeAt(text, i);
            if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
            // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            scalar = 0x10000 + ((scalar - 0xD800) << 10) + (*low - 0xDC00);
            i += 6;
        } else if (scalar >= 0xDC00 && scalar <= 0xDFFF) {
            return std::nullopt;
        }
        quiverbed::appendUTF8(out, scalar);
    }
    return out;
}

// Applies unescape to every string in a JSON value, however deep. One string that cannot be
// converted makes the whole value fail, since a partly converted expectation could not be
// compared.
std::optional<json> unescapeAll(const json& value) {
    if (value.is_string()) {
        auto text = unescape(value.get<std::string>());
        if (!text) return std::nullopt;
        return json(*text);
    }
    if (value.is_array()) {
        json out = json::array();
        for (const auto& element : value) {
            auto converted = unescapeAll(element);
            if (!converted) return std::nullopt;
            out.push_back(*converted);
        }
        return out;
    }
    if (value.is_object()) {
        json out = json::object();
        for (const auto& [key, element] : value.items()) {
            // Keys are converted too, because the expected attributes are an object with the
            // attribute names as keys.
            auto name = unescape(key);
            auto converted = unescapeAll(element);
            if (!name || !converted) return std::nullopt;
            out[*name] = *converted;
        }
        return out;
    }
    // Numbers, booleans and null hold no text and are returned unchanged.
    return value;
}

// Merges adjacent ["Character", ...] entries.
json coalesce(const json& tokens) {
    json out = json::array();
    for (const auto& token : tokens) {
        // The tests run from left to right, so token[0] is read only from a non-empty array and
        // out.back() only when something has been stored. Entries "a" and "b" become one entry
        // "ab"; any other token between them keeps them apart.
        if (token.is_array() && !token.empty() && token[0] == "Character" && !out.empty() &&
            out.back()[0] == "Character") {
            out.back()[1] = out.back()[1].get<std::string>() + token[1].get<std::string>();
        } else {
            out.push_back(token);
        }
    }
    return out;
}

// Keeps a missing identifier, null, distinct from one that is present but empty.
json optionalText(const std::optional<std::string>& text) {
    return text ? json(*text) : json(nullptr);
}

// When ended is false the tokens are only those gathered before the limit, and main rejects the
// run even if they happen to match.
struct RunResult {
    json tokens;
    std::size_t errors = 0;
    bool ended = true;
};

RunResult tokenize(const std::string& input, HTMLTokenizer::State state, const std::optional<std::string>& lastStartTag) {
    HTMLTokenizer tokenizer(input);
    tokenizer.switchTo(state);
    // In the RCDATA, RAWTEXT and script data states an end tag counts only if its name matches the
    // last start tag. A test that begins in such a state has had no start tag, so the name is
    // supplied before the first token is read.
    if (lastStartTag) tokenizer.setLastStartTagName(*lastStartTag);
    RunResult result;
    result.tokens = json::array();
    // Every token but the last consumes input, so more tokens than bytes means the tokenizer is stuck.
    const std::size_t tokenLimit = 2 * input.size() + 8;
    for (std::size_t count = 0;; ++count) {
        // For 10 bytes the limit is 28, so 29 tokens are taken before the run is given up. The
        // constant 8 leaves room for empty and very short input.
        if (count > tokenLimit) {
            result.ended = false;
            break;
        }
        const HTMLToken& token = tokenizer.next();
        // The end token is not recorded, as the expected lists have no entry for it. Its case in
        // the switch below is there only to cover the enumeration.
        if (token.type == HTMLToken::Type::endOfFile) break;
        switch (token.type) {
            case HTMLToken::Type::doctype:
                // The last element is the test format's correctness flag, the opposite of
                // forceQuirks.
                result.tokens.push_back(json::array({"DOCTYPE", token.doctypeHasName ? json(token.name) : json(nullptr),
                                                     optionalText(token.publicIdentifier),
                                                     optionalText(token.systemIdentifier), !token.forceQuirks}));
                break;
            case HTMLToken::Type::startTag: {
                json attributes = json::object();
                // A JSON object compares by key, so the order of the attributes plays no part in
                // the result.
                for (const auto& attribute : token.attributes) attributes[attribute.name] = attribute.value;
                json entry = json::array({"StartTag", token.name, attributes});
                // The fourth element exists only for self-closing tags. Adding false for the
                // others would make their arrays unequal to the expected three elements.
                if (token.selfClosing) entry.push_back(true);
                result.tokens.push_back(entry);
                break;
            }
            case HTMLToken::Type::endTag: result.tokens.push_back(json::array({"EndTag", token.name})); break;
            case HTMLToken::Type::comment: result.tokens.push_back(json::array({"Comment", token.data})); break;
            case HTMLToken::Type::characters:
                result.tokens.push_back(json::array({"Character", token.data}));
                break;
            case HTMLToken::Type::endOfFile: break;
        }
    }
    result.tokens = coalesce(result.tokens);
    // Read after the loop so that errors raised on reaching the end of the input are included.
    result.errors = tokenizer.parseErrorCount();
    return result;
}

std::string readFile(const std::filesystem::path& path) {
    // Binary mode keeps line ends as stored. A file that cannot be opened yields an empty string,
    // on which json::parse throws in main.
    std::ifstream stream(path, std::ios::binary);
    std::ostringstream contents;
    contents << stream.rdbuf();
    return contents.str();
}

}  // namespace

int main() {
    const std::filesystem::path directory = std::filesystem::path(QUIVERBED_HTML5LIB_TESTS_DIR) / "tokenizer";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        if (entry.path().extension() == ".test") files.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting makes the output, and which failures are
    // among those shown, repeatable.
    std::sort(files.begin(), files.end());
    // An empty directory is an error in itself, so a wrong path is reported as such and not as a
    // low pass count.
    if (files.empty()) {
        std::cerr << "tokenizer: no tests in " << directory << "\n";
        return 1;
    }

    int runs = 0;
    int passed = 0;
    int tokensOnlyPassed = 0;
    int skipped = 0;
    int shown = 0;
    for (const auto& file : files) {
        const std::string name = file.filename().string();
        const auto skip = std::find_if(std::begin(kSkippedFiles), std::end(kSkippedFiles),
                                       [&](const SkippedFile& skipped) { return name == skipped.name; });
        if (skip != std::end(kSkippedFiles)) {
            std::cout << "skipped " << name << ": " << skip->reason << "\n";
            continue;
        }
        const json suite = json::parse(readFile(file));
        for (const auto& test : suite.at("tests")) {
            const std::string description = test.at("description").get<std::string>();
            // Both values are optional because unescaping may find a lone surrogate in either of
            // them; the test is then skipped below.
            std::optional<std::string> input = test.at("input").get<std::string>();
            std::optional<json> expected = test.at("output");
            if (test.value("doubleEscaped", false)) {
                input = unescape(*input);
                expected = unescapeAll(*expected);
            }
            std::vector<std::string> states = {"Data state"};
            if (test.contains("initialStates")) states = test.at("initialStates").get<std::vector<std::string>>();
            if (!input || !expected) {
                // Counts runs, not tests: a skipped test with three initial states adds 3. Skipped
                // runs are not part of runs.
                skipped += static_cast<int>(states.size());
                std::cout << "skipped " << name << " \"" << description << "\": " << kSurrogateSkipReason << "\n";
                continue;
            }
            std::optional<std::string> lastStartTag;
            if (test.contains("lastStartTag")) lastStartTag = test.at("lastStartTag").get<std::string>();
            // Only the number of errors is compared, not their codes or positions. A test without
            // an errors entry expects none.
            const std::size_t expectedErrors = test.contains("errors") ? test.at("errors").size() : 0;
            const json expectedTokens = coalesce(*expected);
            for (const auto& stateName : states) {
                ++runs;
                const auto state = stateNamed(stateName);
                if (!state) {
                    if (shown++ < kFailuresShown) std::cout << "FAIL " << name << ": unknown state " << stateName << "\n";
                    continue;
                }
                const RunResult result = tokenize(*input, *state, lastStartTag);
                const bool tokensMatch = result.ended && result.tokens == expectedTokens;
                // Counted before the errors are looked at, so this total includes the full passes.
                // The gap between the two totals is the number of runs that differ in error count
                // alone.
                if (tokensMatch) ++tokensOnlyPassed;
                if (tokensMatch && result.errors == expectedErrors) {
                    ++passed;
                    continue;
                }
                if (shown++ < kFailuresShown) {
                    std::cout << "FAIL " << name << " \"" << description << "\" (" << stateName << ")\n"
                              << "  input:    " << json(*input).dump() << "\n"
                              << "  expected: " << expectedTokens.dump() << ", " << expectedErrors << " errors\n"
                              << "  actual:   " << result.tokens.dump() << ", " << result.errors << " errors"
                              << (result.ended ? "" : " (no end of file)") << "\n";
                }
            }
        }
    }
    std::cout << "tokenizer: " << passed << " of " << runs << " passed (tokens alone: " << tokensOnlyPassed << "; "
              << skipped << " skipped)\n";
    // The exit status depends on the number of passes: 7028 succeeds and 7027 fails. When tests
    // are added, the floor has to be raised for the new passes to be guarded as well.
    return passed >= kPassingFloor ? 0 : 1;
}
