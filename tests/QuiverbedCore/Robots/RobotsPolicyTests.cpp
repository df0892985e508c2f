/*
 * Checks robots.txt handling from raw text to verdict: RobotsPolicy::parse turns text into groups
 * and limitation notes, and evaluate turns a policy, a URL and a product token into a Result. The
 * parameterized tables hold one behaviour per row and compare whole groups or whole Results, so a
 * wrong note, group list or rule fails a row just as a wrong verdict does. Small builders such as
 * disallow, allowed and incomplete spell out the expected values. Separate tests construct inputs
 * that land exactly on a size or step bound and just past it. The expected message texts are
 * shared constants, compared word for word and in order.
 */
#include "QuiverbedCore/Robots/RobotsPolicy.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "QuiverbedCore/JSON/JSONCoding.h"

namespace quiverbed {

// Readable failures for the tables below.
void PrintTo(const RobotsPolicy::Result& result, std::ostream* out) {
    *out << writeJSON(encodeJSON(result), false);
}

// GoogleTest finds PrintTo by argument-dependent lookup, so these overloads have to sit in
// quiverbed, the namespace of RobotsPolicy; inside RobotsPolicyTests they would not be found for
// its nested types. The rule is shown both as written and in its normalised form, for example
// "disallow /a$b -> /a%24b (6)", because a failing row often differs in just one of the two.
void PrintTo(const RobotsPolicy::Rule& rule, std::ostream* out) {
    *out << (rule.allow ? "allow " : "disallow ") << rule.path << " -> " << rule.pattern << " (" << rule.specificity
         << ")";
}

// Agents are bracketed one by one, so a stray space inside a name, or two names run together,
// shows up in the failure text.
void PrintTo(const RobotsPolicy::Group& group, std::ostream* out) {
    *out << "{agents:";
    for (const auto& agent : group.agents) *out << " [" << agent << "]";
    *out << "; rules:";
    for (const auto& rule : group.rules) {
        *out << " ";
        // Calls the Rule overload directly, which therefore has to be declared above this
        // function.
        PrintTo(rule, out);
    }
    *out << "}";
}

namespace RobotsPolicyTests {

// Expected when the text is longer than kMaximumSourceBytes. It comes before the count from
// ignored(), and it stays in the results of a later evaluate.
const std::string kReadingLimit = "Only complete lines within the first 500 KiB were parsed.";
// A note added to an otherwise normal evaluation: the verdict is still worked out and can be
// complete. It is expected for the token in either letter case, after the parse limitations and
// before a URL error.
const std::string kUserTriggered =
    "ChatGPT-User performs user-triggered requests; robots.txt rules may not apply. This is only a local rule match.";
// The one evaluation failure here that reports no matched groups: a bad token is refused before
// any group is chosen, so not even the "*" group is listed.
const std::string kInvalidToken =
    "The supplied product token is invalid under RFC 9309; no crawler identity is established.";
// Expected for another scheme, a relative URL, an empty host and a URL that does not parse. The
// groups are already chosen at that point, so the result still names them.
const std::string kNotHTTP = "Only absolute HTTP(S) URLs can be evaluated.";
// Measured on the path and query after escaping, so a URL that is short as written can still be
// too long.
const std::string kTooLong = "The encoded URL exceeds the 16 KiB evaluation limit; crawl policy is unknown.";
// Replaces the verdict even when a matching rule was found before the steps ran out, since an
// unchecked rule might have been more specific.
const std::string kBudget = "The robots wildcard evaluation budget was exhausted; crawl policy is unknown.";

// Expected text for a count of one or more; the wording stays plural for 1. When nothing was
// ignored the list has no such entry, so a row with a zero count leaves its limitations empty
// instead of calling ignored(0).
std::string ignored(int count) {
    return "Ignored " + std::to_string(count) + " invalid or ungrouped robots.txt lines; valid rules remain in use.";
}

// Builds an expected rule by position, so the argument order has to follow the fields of
// RobotsPolicy::Rule. The path keeps the spelling of the file, the pattern is the normalised form
// used for matching, and the specificity counts the bytes of the pattern without its trailing
// stars: "/Private" gives 8, "/a*" gives 2.
RobotsPolicy::Rule disallow(const std::string& path, const std::string& pattern, std::int64_t specificity) {
    return {false, path, pattern, specificity};
}

RobotsPolicy::Rule allow(const std::string& path, const std::string& pattern, std::int64_t specificity) {
    return {true, path, pattern, specificity};
}

// --- Parsing ---------------------------------------------------------------------------------------------
// RFC 9309 section 2.2 (Formal Syntax): groups of user-agent lines (2.2.1) and their rules (2.2.2), comments
// (2.2.3), other records ignored (2.2.4).

struct ParseCase {
    // Becomes part of the GoogleTest test name, so it has to be unique within its table and hold
    // only letters, digits and underscores.
    std::string name;
    std::string text;
    // Expected groups in file order. Groups that name the same agent stay apart here; they are
    // joined later, when a token is evaluated.
    std::vector<RobotsPolicy::Group> groups;
    // The default lets a row that expects no notes leave the field out.
    std::vector<std::string> limitations = {};
};

// Without this operator GoogleTest would print the raw bytes of the struct as the parameter of a
// failing or listed test.
std::ostream& operator<<(std::ostream& out, const ParseCase& c) { return out << c.name; }

class ParseCases : public ::testing::TestWithParam<ParseCase> {};

// Compares the groups as a whole, so an extra empty group or a changed order fails too. The texts
// in this table are far below the reading limit, which is why sourceComplete has to be true in
// each row.
TEST_P(ParseCases, GroupsAndLimitations) {
    const auto& c = GetParam();
    auto policy = RobotsPolicy::parse(c.text);
    EXPECT_EQ(policy.groups, c.groups);
    EXPECT_EQ(policy.parseLimitations, c.limitations);
    EXPECT_TRUE(policy.sourceComplete);
}

// The rows separate lines that end a run of agents from lines that leave it open. A rule line ends
// it even when its value is empty or invalid, so the next agent opens a new group; blank lines,
// comments and unknown keys do not. An unknown key is not counted, whereas a line without a colon,
// a bad rule value or an empty agent is. An empty agent after rules closes the group, so the "/y"
// after it is ungrouped and the count is 2; after agents alone it leaves the group open and "/y"
// still joins "a".
INSTANTIATE_TEST_SUITE_P(
    RobotsPolicy, ParseCases,
    ::testing::Values(
        ParseCase{"Empty", "", {}},
        ParseCase{"ConsecutiveAgentsShareAGroup",
                  "User-agent: a\nUser-agent: b\nDisallow: /x\n",
                  {{{"a", "b"}, {disallow("/x", "/x", 2)}}}},
        ParseCase{"AgentAfterRulesStartsAGroup",
                  "User-agent: a\nDisallow: /x\nUser-agent: b\nDisallow: /y\n",
                  {{{"a"}, {disallow("/x", "/x", 2)}}, {{"b"}, {disallow("/y", "/y", 2)}}}},
        ParseCase{"BlankAndCommentLinesDoNotSplit",
                  "User-agent: a\n\n# note\n   \t\nUser-agent: b\nAllow: /x # trailing comment\n",
                  {{{"a", "b"}, {allow("/x", "/x", 2)}}}},
        ParseCase{"OtherDirectivesIgnoredUncounted",
                  "User-agent: a\nSitemap: https://example.com/s.xml\nCrawl-delay: 5\nUser-agent: b\nDisallow: /x\n"
                  "Host: example.com\nDisallow: /y",
                  {{{"a", "b"}, {disallow("/x", "/x", 2), disallow("/y", "/y", 2)}}}},
        ParseCase{"RuleBeforeAnyAgentIsUngrouped",
                  "Disallow: /x\nUser-agent: a\nDisallow: /y\n",
                  {{{"a"}, {disallow("/y", "/y", 2)}}},
                  {ignored(1)}},
        ParseCase{"EmptyDisallowAddsNoRuleButEndsTheAgents",
                  "User-agent: a\nDisallow:\nUser-agent: b\nDisallow: /x\n",
                  {{{"a"}, {}}, {{"b"}, {disallow("/x", "/x", 2)}}}},
        ParseCase{"InvalidValuesAreCountedAndEndTheAgents",
                  "User-agent: a\nDisallow: *.php\nUser-agent: b\nDisallow: /a b\nUser-agent: c\nAllow: x\n"
                  "User-agent: d\nDisallow: /tab\there\n",
                  {{{"a"}, {}}, {{"b"}, {}}, {{"c"}, {}}, {{"d"}, {}}},
                  {ignored(4)}},
        ParseCase{"DirectiveNamesInAnyCaseWithSpaces",
                  "User-Agent:Googlebot\nDISALLOW : /x\n\tallow\t:\t/y\t\n",
                  {{{"googlebot"}, {disallow("/x", "/x", 2), allow("/y", "/y", 2)}}}},
        ParseCase{"AgentsLowerCasedRuleValuesKeepTheirCase",
                  "User-agent: Googlebot/2.1 (Compatible; X)\nDisallow: /Private\n",
                  {{{"googlebot/2.1 (compatible; x)"}, {disallow("/Private", "/Private", 8)}}}},
        ParseCase{"AgentsUseUnicodeLowerCase",
                  "User-agent: \xC3\x89TOILE\nDisallow: /\n",
                  {{{"\xC3\xA9toile"}, {disallow("/", "/", 1)}}}},
        ParseCase{"LinesWithoutColonAndEmptyAgentsAreCounted",
                  "User-agent: a\nDisallow /x\nUser-agent:\nDisallow: /y\n",
                  {{{"a"}, {disallow("/y", "/y", 2)}}},
                  {ignored(2)}},
        ParseCase{"EmptyAgentAfterRulesEndsTheGroup",
                  "User-agent: a\nDisallow: /x\nUser-agent:\nDisallow: /y\n",
                  {{{"a"}, {disallow("/x", "/x", 2)}}},
                  {ignored(2)}},
        // Deliberately strict: a misspelt or space-separated key is another record, ignored (RFC 9309 section 2.2.4).
        ParseCase{"StrictKeys",
                  "User agent: a\nUseragent: b\nUser-agent: c\nDissallow: /x\nDisallow: /y\n",
                  {{{"c"}, {disallow("/y", "/y", 2)}}}},
        ParseCase{"ValueMayHoldAColon",
                  "User-agent: a\nDisallow: /a:b\n",
                  {{{"a"}, {disallow("/a:b", "/a:b", 4)}}}},
        ParseCase{"GroupWithoutRulesAtTheEnd",
                  "User-agent: a\nDisallow: /x\nUser-agent: b\n",
                  {{{"a"}, {disallow("/x", "/x", 2)}}, {{"b"}, {}}}},
        // RFC 9309 section 2.2 ends lines with CR, LF or CR LF; the other Unicode line breaks are ours.
        ParseCase{"EveryLineSeparator",
                  "User-agent: a\rUser-agent: b\r\nUser-agent: c\vUser-agent: d\fUser-agent: e\xC2\x85"
                  "User-agent: f\xE2\x80\xA8User-agent: g\xE2\x80\xA9"
                  "Disallow: /x",
                  {{{"a", "b", "c", "d", "e", "f", "g"}, {disallow("/x", "/x", 2)}}}},
        ParseCase{"TrimsSpaceSeparators",
                  "\xC2\xA0User-agent:\xE3\x80\x80 a\xE2\x80\x83\nDisallow: /x\xC2\xA0\n",
                  {{{"a"}, {disallow("/x", "/x", 2)}}}},
        ParseCase{"ByteOrderMark",
                  "\xEF\xBB\xBFUser-agent: a\nDisallow: /x\n",
                  {{{"a"}, {disallow("/x", "/x", 2)}}}},
        ParseCase{"IllFormedBytesReadAsReplacement",
                  "User-agent: a\xFF\nDisallow: /\xFF\n",
                  {{{"a\xEF\xBF\xBD"}, {disallow("/\xEF\xBF\xBD", "/%EF%BF%BD", 10)}}}},
        ParseCase{"SameAgentInTwoGroupsStaysTwoGroups",
                  "User-agent: a\nDisallow: /x\n\nUser-agent: a\nDisallow: /y\n",
                  {{{"a"}, {disallow("/x", "/x", 2)}}, {{"a"}, {disallow("/y", "/y", 2)}}}}),
    [](const auto& info) { return info.param.name; });

// One rule value as written, the form it should take for matching, and the specificity of that
// form.
struct PatternCase {
    std::string value;
    std::string pattern;
    std::int64_t specificity;
};

// RFC 9309 section 2.2.2: specificity is the number of octets, counted percent-encoded.
TEST(RobotsPolicy, RulePatternsAndSpecificity) {
    // Unreserved characters are unescaped, other escapes get upper-case hex digits, and an
    // incomplete "%" stays as it is. A "*" is a wildcard anywhere, but "$" is an anchor only at
    // the very end: "/a$$" becomes "/a%24$", 6 bytes. Trailing stars do not count, yet the star in
    // "/a*$" does because the anchor follows it, which gives 4. "%2a" and "%24" must stay escaped,
    // or a literal character would turn into a wildcard or an anchor.
    const std::vector<PatternCase> cases = {
        {"/a%2fb", "/a%2Fb", 6},
        {"/%7euser", "/~user", 6},
        {"/%41%2d%2E%5f%7E%30", "/A-._~0", 7},
        {"/caf\xC3\xA9", "/caf%C3%A9", 10},
        {"/a$b", "/a%24b", 6},
        {"/a$", "/a$", 3},
        {"/a$$", "/a%24$", 6},
        {"/a*", "/a*", 2},
        {"/a**", "/a**", 2},
        {"/*", "/*", 1},
        {"/a*$", "/a*$", 4},
        {"/a%", "/a%", 3},
        {"/a%4", "/a%4", 4},
        {"/a%zz", "/a%zz", 5},
        {"/%2a%24", "/%2A%24", 7},
        {"/%c3%a9", "/%C3%A9", 7},
        // The bytes a URL's path and query are escaped of, escaped the same way and counted escaped.
        {"/{id}", "/%7Bid%7D", 9},
        {"/*?f[", "/*?f%5B", 7},
        {"/a|b]", "/a%7Cb%5D", 9},
        {"/\\\"<>^`*", "/%5C%22%3C%3E%5E%60*", 19},
        {"/{*", "/%7B*", 4},
        {"/{$", "/%7B$", 5},
    };
    // Each value goes through the full parser rather than straight to percentNormalized, so the
    // stored path, the pattern and the specificity are checked together.
    for (const auto& c : cases) {
        auto policy = RobotsPolicy::parse("User-agent: *\nDisallow: " + c.value + "\n");
        // ASSERT rather than EXPECT, because the next line indexes groups[0]; a failure here
        // leaves the whole test and skips the remaining values.
        ASSERT_EQ(policy.groups.size(), 1u) << c.value;
        EXPECT_EQ(policy.groups[0].rules, std::vector{disallow(c.value, c.pattern, c.specificity)}) << c.value;
    }
}

// With false the text is a URL, where "*" and "$" are plain characters and get escaped. A literal
// star in a URL thus becomes "%2A", which a rule "/a%2A" can name and which cannot be confused
// with a wildcard. The "?" stays bare because it separates path from query.
TEST(RobotsPolicy, PercentNormalizedURLMode) {
    EXPECT_EQ(RobotsPolicy::percentNormalized("/a*b$?q=$", false), "/a%2Ab%24?q=%24");
    EXPECT_EQ(RobotsPolicy::percentNormalized("/%7e%2a%2f%", false), "/~%2A%2F%");
    EXPECT_EQ(RobotsPolicy::percentNormalized("/\xC3\xA9", false), "/%C3%A9");
    EXPECT_EQ(RobotsPolicy::percentNormalized("/{a|b}?[x]", false), "/%7Ba%7Cb%7D?%5Bx%5D");
    EXPECT_EQ(RobotsPolicy::percentNormalized("", true), "");
}

// A token may hold letters, "-" and "_" only, so a version suffix, a digit, a space, "*" or an
// accented letter makes it invalid.
TEST(RobotsPolicy, CharacterTests) {
    EXPECT_TRUE(RobotsPolicy::isValidProductToken("OAI-SearchBot"));
    EXPECT_TRUE(RobotsPolicy::isValidProductToken("a_b"));
    for (std::string token : {"", "Googlebot/2.1", "Googlebot2", "Google bot", "*", "caf\xC3\xA9"}) {
        EXPECT_FALSE(RobotsPolicy::isValidProductToken(token)) << token;
    }
    // The test is on bytes, not characters: a no-break space is the two bytes C2 A0, both above
    // the ASCII range, and so is not reported.
    EXPECT_FALSE(RobotsPolicy::hasControlOrSpaceByte("/a!~\xC2\xA0"));
    // The NUL case passes its length of 4, since a string built from the bare literal would end at
    // the NUL and hold just "/a".
    for (const std::string& value : std::vector<std::string>{"/a b", "/a\tb", std::string("/a\0b", 4), "/a\x7F", "\x1F"}) {
        EXPECT_TRUE(RobotsPolicy::hasControlOrSpaceByte(value)) << value;
    }
}

// --- Reading limit ----------------------------------------------------------------------------------------
// RFC 9309 section 2.5 (Limits): a crawler may stop reading, but not before 500 KiB.

// A file of exactly `size` bytes: a group, then filler comment lines, then a last line that fills up.
std::string fileOfSize(std::size_t size, const std::string& head, const std::string& lastLine) {
    // The head and the last line together have to be shorter than size by at least one byte, for
    // the line break before the last line; otherwise the unsigned subtraction below would wrap
    // around.
    std::string text = head;
    while (text.size() + 100 + lastLine.size() < size) text += "# " + std::string(97, 'x') + "\n";
    // Each pass of the loop adds exactly 100 bytes and stops early enough to leave room for this
    // line. For size 250, a head of 14 and a last line of 15, two passes give 214 bytes, then 20
    // "#" and a line break give 235, and the last line makes 250. With nothing left to fill, this
    // is just a blank line.
    text += std::string(size - text.size() - lastLine.size() - 1, '#') + "\n";
    text += lastLine;
    // EXPECT instead of ASSERT: GoogleTest's fatal assertions return without a value and do not
    // compile in a function that returns a string.
    EXPECT_EQ(text.size(), size);
    return text;
}

TEST(RobotsPolicy, ReadsExactlyTheLimitWhole) {
    // The last line has no line break, yet it counts as complete because the text ends there and
    // was not cut.
    auto text = fileOfSize(RobotsPolicy::kMaximumSourceBytes, "User-agent: a\n", "Disallow: /last");
    auto policy = RobotsPolicy::parse(text);
    EXPECT_TRUE(policy.sourceComplete);
    EXPECT_TRUE(policy.parseLimitations.empty());
    ASSERT_EQ(policy.groups.size(), 1u);
    EXPECT_EQ(policy.groups[0].rules, std::vector{disallow("/last", "/last", 5)});
}

TEST(RobotsPolicy, OneBytePastTheLimitDropsTheIncompleteLine) {
    // The extra byte is the final "t". Were the cut line kept, the policy would hold a rule for
    // "/las", which the file never states and which covers more than the real one.
    auto text = fileOfSize(RobotsPolicy::kMaximumSourceBytes + 1, "User-agent: a\nDisallow: /first\n",
                           "Disallow: /last");
    auto policy = RobotsPolicy::parse(text);
    EXPECT_FALSE(policy.sourceComplete);
    EXPECT_EQ(policy.parseLimitations, std::vector{kReadingLimit});
    ASSERT_EQ(policy.groups.size(), 1u);
    EXPECT_EQ(policy.groups[0].rules, std::vector{disallow("/first", "/first", 6)});
}

TEST(RobotsPolicy, OverLongTextKeepsCompleteCRLFLines) {
    // Each pass adds 29 bytes, so the loop ends at most 72 bytes below the limit, and the 32 bytes
    // of the "last" group still fit whole.
    std::string text;
    while (text.size() < RobotsPolicy::kMaximumSourceBytes - 100) text += "User-agent: a\r\nDisallow: /x\r\n";
    text += "User-agent: last\r\nDisallow: /y\r\n";
    const auto complete = text.size();
    text += "User-agent: cut";
    // Pads the unfinished agent line to 20 bytes past the limit. If the parser kept that line it
    // would open a further group, and groups.back() would no longer be "last".
    text.resize(RobotsPolicy::kMaximumSourceBytes + 20, 'z');
    // Guards the setup: the "last" group has to end before the limit, or the checks below would be
    // testing a different cut.
    ASSERT_LT(complete, RobotsPolicy::kMaximumSourceBytes);
    auto policy = RobotsPolicy::parse(text);
    EXPECT_FALSE(policy.sourceComplete);
    ASSERT_FALSE(policy.groups.empty());
    EXPECT_EQ(policy.groups.back().agents, std::vector<std::string>{"last"});
    EXPECT_EQ(policy.groups.back().rules, std::vector{disallow("/y", "/y", 2)});
    EXPECT_EQ(policy.parseLimitations, std::vector{kReadingLimit});
}

TEST(RobotsPolicy, OverLongTextWithoutLineBreakYieldsNothing) {
    // The only line break lies past the limit, so no complete line remains. The dropped text is
    // not counted as an invalid line either, and the reading limit is the sole note.
    std::string text = "User-agent: a Disallow: /x " + std::string(RobotsPolicy::kMaximumSourceBytes, 'a') + "\n";
    auto policy = RobotsPolicy::parse(text);
    EXPECT_TRUE(policy.groups.empty());
    EXPECT_EQ(policy.parseLimitations, std::vector{kReadingLimit});
    EXPECT_FALSE(policy.sourceComplete);
}

TEST(RobotsPolicy, CharacterSplitByTheLimitNeverReachesALine) {
    // The limit falls between the two bytes of the final "é": the line is incomplete and dropped whole.
    std::string value = "User-agent: b\nDisallow: /caf\xC3\xA9\n";
    // Blank lines pad the text to the limit plus 2 bytes. The two bytes left outside are the
    // second byte of the accented letter and the line break.
    std::string cut = std::string(RobotsPolicy::kMaximumSourceBytes - value.size() + 2, '\n') + value;
    auto policy = RobotsPolicy::parse(cut);
    ASSERT_EQ(policy.groups.size(), 1u);
    EXPECT_EQ(policy.groups[0].agents, std::vector<std::string>{"b"});
    // An empty list proves that the cut rule was neither kept as "/caf" nor given a replacement
    // character.
    EXPECT_TRUE(policy.groups[0].rules.empty());
}

TEST(RobotsPolicy, ReadingLimitTextComesBeforeTheInvalidCount) {
    // Two lines count as ignored: a rule before any agent and a line without a colon. The long
    // comment line that the limit cuts does not add to the count.
    std::string text = "Disallow: /a\nnot a directive\nUser-agent: a\nDisallow: /x\n";
    text += std::string(RobotsPolicy::kMaximumSourceBytes, '#');
    auto policy = RobotsPolicy::parse(text);
    EXPECT_EQ(policy.parseLimitations, (std::vector{kReadingLimit, ignored(2)}));
}

// --- Evaluation -------------------------------------------------------------------------------------------
// RFC 9309 section 2.2.1 (which groups apply), 2.2.2 (which rule decides) and 2.2.3 ("*" and "$").

struct EvaluationCase {
    std::string name;
    std::string file;
    std::string url;
    std::string token;
    // The whole result, so a row also fixes which groups were consulted, which rule decided and in
    // what order the notes come.
    RobotsPolicy::Result expected;
};

// Lets GoogleTest show the row name in place of the struct's raw bytes.
std::ostream& operator<<(std::ostream& out, const EvaluationCase& c) { return out << c.name; }

// An allowed result is complete either way; the rule is empty when no rule matched and permission
// is the default. The groups list every agent of each group that applied, repeats included, so two
// merged groups for one name give {"gptbot", "gptbot"}.
RobotsPolicy::Result allowed(std::vector<std::string> groups, std::optional<std::string> rule = std::nullopt,
                             std::vector<std::string> limitations = {}) {
    return {true, std::move(rule), std::move(groups), std::move(limitations), true};
}

// Takes the rule as a plain string because a complete refusal always has a deciding rule. It is
// the line as written in the file, such as "Disallow: /%7euser", not the normalised pattern.
RobotsPolicy::Result disallowed(std::vector<std::string> groups, std::string rule,
                                std::vector<std::string> limitations = {}) {
    return {false, std::move(rule), std::move(groups), std::move(limitations), true};
}

// Here allowed is false only because nothing was decided; callers have to read evaluationComplete
// first to tell this from a real refusal.
RobotsPolicy::Result incomplete(std::vector<std::string> groups, std::vector<std::string> limitations) {
    return {false, std::nullopt, std::move(groups), std::move(limitations), false};
}

// One fixture serves several tables below; each instantiation needs its own prefix, and row names
// have to be unique only within one table.
class EvaluationCases : public ::testing::TestWithParam<EvaluationCase> {};

TEST_P(EvaluationCases, Result) {
    const auto& c = GetParam();
    EXPECT_EQ(RobotsPolicy::parse(c.file).evaluate(c.url, c.token), c.expected);
}

// Three groups with different paths, so the matched group and rule reveal which one was chosen:
// the image token on "/web" is allowed, because its own group replaces the general one instead of
// adding to it.
const std::string kGoogleFamily =
    "User-agent: googlebot\nDisallow: /web\n\nUser-agent: googlebot-image\nDisallow: /img\n\n"
    "User-agent: googlebot-news\nDisallow: /news\n";
// Offers both a fallback and a named group, so the invalid-token rows show that neither is used.
const std::string kEveryoneAndGPTBot =
    "User-agent: *\nDisallow: /all\n\nUser-agent: gptbot\nDisallow: /gpt\n";

// Groups naming the token are merged, and the "*" groups apply only when no group names it. A
// group listing both "*" and "gptbot" counts as a named group for GPTBot, so the later "*" group
// is left out and "/s" is allowed. For OAI-SearchBot no name fits, so both "*" groups merge and
// the same URL is refused; the result then lists all four agent lines.
INSTANTIATE_TEST_SUITE_P(
    Tokens, EvaluationCases,
    ::testing::Values(
        EvaluationCase{"TokenCaseIgnored", kGoogleFamily, "https://e.com/web", "GoogleBot",
                       disallowed({"googlebot"}, "Disallow: /web")},
        EvaluationCase{"TokenLowerCase", kGoogleFamily, "https://e.com/web", "googlebot",
                       disallowed({"googlebot"}, "Disallow: /web")},
        EvaluationCase{"MoreSpecificGoogleGroupWins", kGoogleFamily, "https://e.com/web", "Googlebot-Image",
                       allowed({"googlebot-image"})},
        EvaluationCase{"NewsGroupNotForGooglebot", "User-agent: googlebot-news\nDisallow: /\n", "https://e.com/x",
                       "Googlebot", allowed({})},
        EvaluationCase{"OtherTokensNeedTheExactName", "User-agent: gpt\nDisallow: /\n", "https://e.com/x", "GPTBot",
                       allowed({})},
        EvaluationCase{"VersionedAgentPassedOverForGPTBot",
                       "User-agent: gptbot/1.0\nDisallow: /\n\nUser-agent: *\nDisallow: /all\n",
                       "https://e.com/x", "GPTBot", allowed({"*"})},
        EvaluationCase{"OAISearchBotExactName",
                       "User-agent: oai-searchbot\nDisallow: /s\n\nUser-agent: oai\nDisallow: /\n",
                       "https://e.com/s", "OAI-SearchBot", disallowed({"oai-searchbot"}, "Disallow: /s")},
        EvaluationCase{"SameAgentGroupsMerge",
                       "User-agent: gptbot\nDisallow: /a\n\nUser-agent: other\nDisallow: /\n\n"
                       "User-agent: GPTBot\nAllow: /a/b\n",
                       "https://e.com/a/b", "GPTBot", allowed({"gptbot", "gptbot"}, "Allow: /a/b")},
        EvaluationCase{"StarAndNameGroupIsNotAFallback",
                       "User-agent: *\nUser-agent: gptbot\nDisallow: /g\n\nUser-agent: *\nDisallow: /s\n",
                       "https://e.com/s", "GPTBot", allowed({"*", "gptbot"})},
        EvaluationCase{"StarGroupsAreTheFallback",
                       "User-agent: *\nUser-agent: gptbot\nDisallow: /g\n\nUser-agent: *\nUser-agent: *\n"
                       "Disallow: /s\n",
                       "https://e.com/s", "OAI-SearchBot", disallowed({"*", "gptbot", "*", "*"}, "Disallow: /s")},
        EvaluationCase{"NoGroupApplies", "User-agent: other\nDisallow: /\n", "https://e.com/x", "GPTBot",
                       allowed({})},
        EvaluationCase{"InvalidTokenWithSlash", kEveryoneAndGPTBot, "https://e.com/x", "GPTBot/1.0",
                       incomplete({}, {kInvalidToken})},
        EvaluationCase{"InvalidTokenWithSpace", kEveryoneAndGPTBot, "https://e.com/x", "Mozilla compatible",
                       incomplete({}, {kInvalidToken})},
        EvaluationCase{"InvalidTokenWithDigit", kEveryoneAndGPTBot, "https://e.com/x", "GPTBot2",
                       incomplete({}, {kInvalidToken})},
        EvaluationCase{"EmptyToken", kEveryoneAndGPTBot, "https://e.com/x", "", incomplete({}, {kInvalidToken})},
        EvaluationCase{"UserTriggeredTokenNoted", "User-agent: chatgpt-user\nDisallow: /\n", "https://e.com/x",
                       "ChatGPT-User", disallowed({"chatgpt-user"}, "Disallow: /", {kUserTriggered})},
        EvaluationCase{"InvalidTokenAfterParseLimitations", "Disallow: /\n", "https://e.com/x", "a b",
                       incomplete({}, {ignored(1), kInvalidToken})}),
    [](const auto& info) { return info.param.name; });

// A deviation from RFC 9309 section 2.2.1, which has a crawler obey the groups that name its whole product token:
// Google's crawlers obey a group named by any leading part of their token (a name up to its first character that
// no token holds), and we keep that for Google tokens because that is how those crawlers behave. The rows for
// GPTBot and OAI-SearchBot above show that every other token keeps to the RFC.
INSTANTIATE_TEST_SUITE_P(
    DeviationFromRFC9309, EvaluationCases,
    ::testing::Values(
        EvaluationCase{"GoogleFamilyFallsBackToGooglebot", "User-agent: googlebot\nDisallow: /web\n",
                       "https://e.com/web", "Googlebot-Image", disallowed({"googlebot"}, "Disallow: /web")},
        EvaluationCase{"VersionedGoogleAgentsMerge",
                       "User-agent: googlebot/2.1\nDisallow: /a\n\nUser-agent: googlebot\nDisallow: /b\n",
                       "https://e.com/b", "Googlebot", disallowed({"googlebot/2.1", "googlebot"}, "Disallow: /b")},
        EvaluationCase{"GooglePrefixAgentApplies", "User-agent: google\nDisallow: /\n\nUser-agent: *\nAllow: /\n",
                       "https://e.com/x", "Googlebot", disallowed({"google"}, "Disallow: /")},
        EvaluationCase{"DigitEndsTheGooglePrefix", "User-agent: googlebot2\nDisallow: /\n", "https://e.com/x",
                       "Googlebot", disallowed({"googlebot2"}, "Disallow: /")},
        // A prefix still loses to a group naming the whole token, as the RFC's exact match would choose.
        EvaluationCase{"GooglePrefixAgentLosesToFullName",
                       "User-agent: google\nDisallow: /\n\nUser-agent: googlebot\nDisallow: /x\n", "https://e.com/y",
                       "Googlebot", allowed({"googlebot"})},
        EvaluationCase{"ShorterPrefixAfterTheBestIsPassedOver",
                       "User-agent: googlebot\nDisallow: /x\n\nUser-agent: google\nDisallow: /\n", "https://e.com/y",
                       "Googlebot", allowed({"googlebot"})}),
    [](const auto& info) { return info.param.name; });

// Written in mixed case, while the expected results say "gptbot", because agents are lower-cased
// when parsed.
const std::string kGPTBotRules = "User-agent: GPTBot\n";

// Builds a row in which group choice is settled, so only rule matching can change the outcome. The
// path is appended straight to the host: it has to start with "/", or be empty to test a URL with
// no path, which is evaluated as "/".
EvaluationCase gptCase(std::string name, std::string rules, std::string path, RobotsPolicy::Result expected) {
    return {std::move(name), kGPTBotRules + rules, "https://example.com" + path, "GPTBot", std::move(expected)};
}

INSTANTIATE_TEST_SUITE_P(
    Matching, EvaluationCases,
    ::testing::Values(
        gptCase("NoRuleMatches", "Disallow: /private\n", "/public", allowed({"gptbot"})),
        gptCase("PrefixMatch", "Disallow: /private\n", "/private/page.html", disallowed({"gptbot"}, "Disallow: /private")),
        gptCase("EmptyDisallowAllowsAll", "Disallow:\n", "/x", allowed({"gptbot"})),
        gptCase("EmptyPathIsRoot", "Disallow: /\n", "", disallowed({"gptbot"}, "Disallow: /")),
        gptCase("PathsAreCaseSensitive", "Disallow: /Private\n", "/private", allowed({"gptbot"})),
        gptCase("QueryRuleBlocksQuery", "Disallow: /*?\n", "/a?b=1", disallowed({"gptbot"}, "Disallow: /*?")),
        gptCase("QueryRuleBlocksEmptyQuery", "Disallow: /*?\n", "/a?", disallowed({"gptbot"}, "Disallow: /*?")),
        gptCase("QueryRuleIgnoresFragment", "Disallow: /*?\n", "/a#?x", allowed({"gptbot"})),
        gptCase("FragmentNeverMatters", "Disallow: /a$\n", "/a#frag", disallowed({"gptbot"}, "Disallow: /a$")),
        gptCase("AnchoredMatch", "Disallow: /*.pdf$\n", "/a.pdf", disallowed({"gptbot"}, "Disallow: /*.pdf$")),
        gptCase("AnchoredNotBeforeQuery", "Disallow: /*.pdf$\n", "/a.pdf?x", allowed({"gptbot"})),
        gptCase("AnchoredNotBeforeMore", "Disallow: /*.pdf$\n", "/a.pdfx", allowed({"gptbot"})),
        gptCase("AnchoredBacktracksOverEarlierHits", "Disallow: /*.pdf$\n", "/a.pdf/b.pdf",
                disallowed({"gptbot"}, "Disallow: /*.pdf$")),
        gptCase("SeveralWildcards", "Disallow: /a*b*c\n", "/axxbyyc/z", disallowed({"gptbot"}, "Disallow: /a*b*c")),
        gptCase("TrailingStarsMatchNothing", "Disallow: /a***\n", "/a", disallowed({"gptbot"}, "Disallow: /a***")),
        gptCase("EscapedTildeInURL", "Disallow: /~user\n", "/%7Euser", disallowed({"gptbot"}, "Disallow: /~user")),
        gptCase("EscapedSlashCaseInsensitive", "Disallow: /a%2fb\n", "/a%2Fb", disallowed({"gptbot"}, "Disallow: /a%2fb")),
        gptCase("NonASCIIURL", "Disallow: /caf%C3%A9\n", "/caf\xC3\xA9", disallowed({"gptbot"}, "Disallow: /caf%C3%A9")),
        gptCase("LiteralDollarInURL", "Disallow: /a$b\n", "/a$b", disallowed({"gptbot"}, "Disallow: /a$b")),
        gptCase("StarInURLIsNotAWildcard", "Disallow: /a%2A\n", "/a*", disallowed({"gptbot"}, "Disallow: /a%2A")),
        gptCase("AnchorStopsBeforeEscapedStar", "Disallow: /a$\n", "/a*", allowed({"gptbot"})),
        gptCase("QueryIsPercentEncoded", "Disallow: /s?q=a%20b\n", "/s?q=a b",
                disallowed({"gptbot"}, "Disallow: /s?q=a%20b"))),
    [](const auto& info) { return info.param.name; });

// A rule and a URL are brought to one byte form, so a rule names the URL however either side writes it (RFC 9309
// section 2.2.2: percent-encoded as RFC 3986 has it before comparison).
INSTANTIATE_TEST_SUITE_P(
    OneByteForm, EvaluationCases,
    ::testing::Values(
        gptCase("BracketInQueryRule", "Disallow: /*?f[\n", "/s?f[0]=a", disallowed({"gptbot"}, "Disallow: /*?f[")),
        gptCase("BracketRuleEscapedURL", "Disallow: /*?f[\n", "/s?f%5B0%5D=a",
                disallowed({"gptbot"}, "Disallow: /*?f[")),
        gptCase("VerticalBar", "Disallow: /a|b\n", "/a|b", disallowed({"gptbot"}, "Disallow: /a|b")),
        gptCase("Braces", "Disallow: /{id}\n", "/{id}", disallowed({"gptbot"}, "Disallow: /{id}")),
        gptCase("BracesEscapedInURL", "Disallow: /{id}\n", "/%7bid%7d", disallowed({"gptbot"}, "Disallow: /{id}")),
        gptCase("BracesEscapedInRule", "Disallow: /%7Bid%7D\n", "/{id}", disallowed({"gptbot"}, "Disallow: /%7Bid%7D")),
        gptCase("QuoteAngleCaretBacktickBackslash", "Disallow: /\"<>^`\\\n", "/\"<>^`\\",
                disallowed({"gptbot"}, "Disallow: /\"<>^`\\")),
        gptCase("BracesBeforeWildcardAndAnchor", "Disallow: /{*}$\n", "/{a}", disallowed({"gptbot"}, "Disallow: /{*}$")),
        // The escaped form counts: "/{}" is 7 bytes against the 5 of "/*cde".
        gptCase("SpecificityCountsEscapedBytes", "Allow: /*cde\nDisallow: /{}\n", "/{}cde",
                disallowed({"gptbot"}, "Disallow: /{}")),
        gptCase("EscapedTildeInRule", "Disallow: /%7euser\n", "/~user", disallowed({"gptbot"}, "Disallow: /%7euser")),
        gptCase("EscapedSlashIsNotASlash", "Disallow: /a%2fb\n", "/a/b", allowed({"gptbot"})),
        gptCase("RawAndEscapedNonASCII", "Disallow: /caf\xC3\xA9\n", "/caf%c3%a9",
                disallowed({"gptbot"}, "Disallow: /caf\xC3\xA9"))),
    [](const auto& info) { return info.param.name; });

// RFC 9309 section 2.2.2: the most specific match decides, and allow wins a tie.
INSTANTIATE_TEST_SUITE_P(
    Choice, EvaluationCases,
    ::testing::Values(
        gptCase("AllowWinsATie", "Disallow: /p\nAllow: /p\n", "/p", allowed({"gptbot"}, "Allow: /p")),
        gptCase("AllowWinsATieWhenFirst", "Allow: /p\nDisallow: /p\n", "/p", allowed({"gptbot"}, "Allow: /p")),
        // Deliberate: trailing "*" adds nothing to a rule's specificity, so these two tie and allow wins.
        gptCase("TrailingStarDoesNotCount", "Allow: /page\nDisallow: /page*\n", "/page",
                allowed({"gptbot"}, "Allow: /page")),
        gptCase("LongestMatchWins", "Disallow: /page/x\nAllow: /page\n", "/page/x",
                disallowed({"gptbot"}, "Disallow: /page/x")),
        gptCase("LongerAllowWins", "Disallow: /\nAllow: /public\n", "/public/a", allowed({"gptbot"}, "Allow: /public")),
        gptCase("FirstOfEqualRulesStays", "Disallow: /a*\nDisallow: /a\n", "/a", disallowed({"gptbot"}, "Disallow: /a*")),
        gptCase("FirstOfEqualAllowsStays", "Allow: /a*\nAllow: /a\n", "/a", allowed({"gptbot"}, "Allow: /a*")),
        gptCase("AnchorCountsToSpecificity", "Allow: /a\nDisallow: /a$\n", "/a", disallowed({"gptbot"}, "Disallow: /a$")),
        gptCase("SpecificityCountsNormalisedBytes", "Disallow: /%7ea\nAllow: /~ab\n", "/~ab",
                allowed({"gptbot"}, "Allow: /~ab"))),
    [](const auto& info) { return info.param.name; });

// Refuses every other path, so an allowed result in the table below can come only from the
// robots.txt exception.
const std::string kDisallowAll = "User-agent: *\nDisallow: /\n";

// RFC 9309 section 2.2.2: "/robots.txt" is always allowed.
INSTANTIATE_TEST_SUITE_P(
    URLs, EvaluationCases,
    ::testing::Values(
        EvaluationCase{"RobotsTxtAlwaysAllowed", kDisallowAll, "https://e.com/robots.txt", "GPTBot", allowed({"*"})},
        EvaluationCase{"RobotsTxtWithQueryAllowed", kDisallowAll, "https://e.com/robots.txt?x", "GPTBot",
                       allowed({"*"})},
        EvaluationCase{"OnlyTheExactRobotsPath", kDisallowAll, "https://e.com/robots.txt/x", "GPTBot",
                       disallowed({"*"}, "Disallow: /")},
        EvaluationCase{"UpperCaseScheme", kDisallowAll, "HTTPS://e.com/x", "GPTBot", disallowed({"*"}, "Disallow: /")},
        EvaluationCase{"PortAndUserInfoDoNotMatter", kDisallowAll, "http://u@e.com:8080/x", "GPTBot",
                       disallowed({"*"}, "Disallow: /")},
        EvaluationCase{"OtherScheme", kDisallowAll, "ftp://e.com/x", "GPTBot", incomplete({"*"}, {kNotHTTP})},
        EvaluationCase{"RelativeURL", kDisallowAll, "/x", "GPTBot", incomplete({"*"}, {kNotHTTP})},
        EvaluationCase{"EmptyHost", kDisallowAll, "http:///x", "GPTBot", incomplete({"*"}, {kNotHTTP})},
        EvaluationCase{"NotAURL", kDisallowAll, "http://[e.com/x", "GPTBot", incomplete({"*"}, {kNotHTTP})},
        EvaluationCase{"InvalidURLAfterUserTriggeredNote", kDisallowAll, "mailto:a@b", "chatgpt-user",
                       incomplete({"*"}, {kUserTriggered, kNotHTTP})}),
    [](const auto& info) { return info.param.name; });

// Our own bounds, beyond RFC 9309 section 2.5, each hit exactly and one past.
TEST(RobotsPolicy, EncodedTargetLimit) {
    // The rule matches within the first two bytes of each target here, so a target inside the
    // limit is refused and one outside is incomplete; the two outcomes cannot be mixed up, and the
    // step budget plays no part.
    auto policy = RobotsPolicy::parse("User-agent: *\nDisallow: /a\n");
    const std::string base = "https://example.com";
    // "/" plus 16,383 bytes is exactly the limit; the query counts with its "?".
    EXPECT_EQ(policy.evaluate(base + "/" + std::string(16383, 'a'), "GPTBot"), disallowed({"*"}, "Disallow: /a"));
    // The slash, 16,381 letters and "?b" make 16,384 bytes, exactly the limit; one more letter two
    // lines below makes 16,385.
    EXPECT_EQ(policy.evaluate(base + "/" + std::string(16381, 'a') + "?b", "GPTBot"), disallowed({"*"}, "Disallow: /a"));
    EXPECT_EQ(policy.evaluate(base + "/" + std::string(16384, 'a'), "GPTBot"), incomplete({"*"}, {kTooLong}));
    EXPECT_EQ(policy.evaluate(base + "/" + std::string(16382, 'a') + "?b", "GPTBot"), incomplete({"*"}, {kTooLong}));
    // The limit applies to the encoded bytes: 2,731 "é" are 5,462 bytes as written but 16,387 once escaped.
    std::string accents;
    for (int i = 0; i < 2731; ++i) accents += "\xC3\xA9";
    EXPECT_EQ(policy.evaluate(base + "/" + accents, "GPTBot"), incomplete({"*"}, {kTooLong}));
    // The fragment never counts.
    EXPECT_EQ(policy.evaluate(base + "/" + std::string(16383, 'a') + "#" + std::string(20000, 'f'), "GPTBot"),
              disallowed({"*"}, "Disallow: /a"));
}

// Against "/" and n - 1 letters "a": "/*z" costs exactly n + 1 steps (one for "/", one for remembering "*",
// one for each later position) and "/" + m letters + "z" costs m + 2; neither matches. "/" costs 2 and matches.
std::string budgetFile(int wildcardRules, int literalLetters, const std::string& before, const std::string& after) {
    // The text in before follows the agent line directly and after comes last, so a test can place
    // a matching rule ahead of or behind the costly ones.
    std::string file = "User-agent: *\n" + before;
    for (int i = 0; i < wildcardRules; ++i) file += "Disallow: /*z\n";
    // This rule tunes the total to a single step, since each added letter costs one more; 0 leaves
    // the rule out.
    if (literalLetters > 0) file += "Disallow: /" + std::string(literalLetters, 'a') + "z\n";
    return file + after;
}

TEST(RobotsPolicy, StepBudget) {
    const std::string url = "https://example.com/" + std::string(15998, 'a');  // 15,999 bytes: 16,000 steps a rule
    // Exactly 8,000,000 steps: the evaluation finishes, and the last rule still decides.
    EXPECT_EQ(RobotsPolicy::parse(budgetFile(500, 0, "", "")).evaluate(url, "GPTBot"), allowed({"*"}));
    // 499 wildcard rules cost 7,984,000 steps, the literal rule 15,998 and "/" another 2, which is
    // 8,000,000. With 15,997 letters, as in the next check, the sum is 8,000,001.
    EXPECT_EQ(RobotsPolicy::parse(budgetFile(499, 15996, "", "Disallow: /\n")).evaluate(url, "GPTBot"),
              disallowed({"*"}, "Disallow: /"));
    // One step more is one too many, and nothing decides, not even a match found before.
    EXPECT_EQ(RobotsPolicy::parse(budgetFile(499, 15997, "", "Disallow: /\n")).evaluate(url, "GPTBot"),
              incomplete({"*"}, {kBudget}));
    // The matching "/" is tried first for 2 steps, and the 500 wildcard rules then bring the total
    // to 8,000,002.
    EXPECT_EQ(RobotsPolicy::parse(budgetFile(500, 0, "Disallow: /\n", "")).evaluate(url, "GPTBot"),
              incomplete({"*"}, {kBudget}));
    // The budget is per evaluation: the next one starts afresh.
    auto policy = RobotsPolicy::parse(budgetFile(500, 0, "", ""));
    // Either call alone uses the full 8,000,000 steps, so any count carried over on the policy
    // would make the second one incomplete and the two results unequal.
    EXPECT_EQ(policy.evaluate(url, "GPTBot"), policy.evaluate(url, "GPTBot"));
}

TEST(RobotsPolicy, StepBudgetStopsOneCostlyRule) {
    // A long literal after "*" that almost matches at every position makes one rule cost about
    // 15,000 x 1,000 steps against a URL of 16,000 bytes.
    std::string rule = "/*" + std::string(1000, 'a') + "b";
    // The "Allow: /" would match cheaply, but the rule before it runs out of steps first. This
    // shows that the budget is checked while a single rule is being matched, not just between
    // rules.
    auto policy = RobotsPolicy::parse("User-agent: *\nDisallow: " + rule + "\nAllow: /\n");
    // The target is 16,001 bytes, below the 16,384-byte limit, so the note has to be the step
    // budget and not the URL length.
    EXPECT_EQ(policy.evaluate("https://example.com/" + std::string(16000, 'a'), "GPTBot"), incomplete({"*"}, {kBudget}));
}

TEST(RobotsPolicy, CutSourceIsNeverComplete) {
    // The cut falls inside the long comment line, so both rules at the top are read and the last
    // "Disallow: /public" is not.
    std::string text = "User-agent: *\nDisallow: /private\nAllow: /public\n" +
                       std::string(RobotsPolicy::kMaximumSourceBytes, '#') + "\nDisallow: /public\n";
    auto policy = RobotsPolicy::parse(text);
    ASSERT_FALSE(policy.sourceComplete);
    // Even a path that a rule already read would refuse stays undecided, because a longer or
    // equally long Allow could stand in the unread part. The same holds for allowed paths and for
    // paths that no rule matches.
    EXPECT_EQ(policy.evaluate("https://e.com/private", "GPTBot"), incomplete({"*"}, {kReadingLimit}));
    EXPECT_EQ(policy.evaluate("https://e.com/public", "GPTBot"), incomplete({"*"}, {kReadingLimit}));
    EXPECT_EQ(policy.evaluate("https://e.com/other", "GPTBot"), incomplete({"*"}, {kReadingLimit}));
    // robots.txt itself stays allowed and complete.
    EXPECT_EQ(policy.evaluate("https://e.com/robots.txt", "GPTBot"), allowed({"*"}, std::nullopt, {kReadingLimit}));
}

TEST(RobotsPolicy, ParseLimitationsLeadTheResult) {
    // The first line is ungrouped and is counted instead of joining the group below; it supplies
    // the parse note that has to come before the token's own note.
    auto policy = RobotsPolicy::parse("Allow: /\nUser-agent: *\nDisallow: /x\n");
    EXPECT_EQ(policy.evaluate("https://e.com/x", "chatgpt-user"),
              disallowed({"*"}, "Disallow: /x", {ignored(1), kUserTriggered}));
}

TEST(RobotsPolicy, ResultJSON) {
    auto result = RobotsPolicy::parse("User-agent: *\nDisallow: /x\n").evaluate("https://e.com/y", "GPTBot");
    // The matchedRule key is absent, not null, when no rule decided, and passing false writes the
    // JSON without spaces or line breaks. The comparison is on text, so the order of the keys
    // matters too.
    EXPECT_EQ(writeJSON(encodeJSON(result), false),
              R"({"allowed":true,"evaluationComplete":true,"limitations":[],"matchedGroups":["*"]})");
    auto decided = RobotsPolicy::parse("User-agent: *\nDisallow: /x\n").evaluate("https://e.com/x", "GPTBot");
    auto json = encodeJSON(decided);
    EXPECT_EQ(json["matchedRule"], "Disallow: /x");
    // The round trip uses a result with a deciding rule, so the optional field is carried through
    // both encoding and decoding.
    EXPECT_EQ(decodeJSON<RobotsPolicy::Result>(json), decided);
}

}  // namespace RobotsPolicyTests
}  // namespace quiverbed
