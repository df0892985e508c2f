/*
 * Exercises how a JSON-LD context, given as JSON text, turns into bindings, a vocabulary, a base
 * URL and messages, and how terms are then expanded to IRIs through that state. Most tests parse a
 * fixture, apply it at depth 0 to a context freshly made from an optional base, then compare the
 * resulting state or the result of expandIRI. Arrays of contexts are applied left to right, so
 * many fixtures use an early element to set up state that a later one replaces, marks as unknown
 * or clears. The last tests cover undoing an application through a change log, schema.org local
 * names, and the helpers that walk plain JSON values.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "QuiverbedCore/JSON/JSONReader.h"
#include "QuiverbedCore/JSON/JSONValueOperations.h"
#include "QuiverbedCore/Schema/SchemaContext.h"

namespace quiverbed {

namespace SchemaContextTests {

// Throws on malformed text, so a typing mistake in a fixture ends the test with the offending text
// in the exception instead of dereferencing an empty optional.
JSONValue json(std::string_view text) {
    auto value = JSONReader::read(text);
    if (!value) throw std::invalid_argument("fixture is not JSON: " + std::string(text));
    return *value;
}

// Starts from a context holding nothing but the optional base and applies the text at depth 0
// without a change log. Tests that need an existing context, another starting depth or a log call
// apply themselves.
SchemaContext applied(std::string_view contextJSON, std::optional<AbsoluteURL> base = std::nullopt) {
    auto context = SchemaContext::initial(std::move(base));
    context.apply(json(contextJSON), 0);
    return context;
}

// Copies the messages into a vector in iteration order, so the expectations check their order and
// number as well as their wording.
std::vector<std::string> messages(const SchemaContext& context) {
    return {context.messages.begin(), context.messages.end()};
}

using Messages = std::vector<std::string>;

// The four spellings, with http or https and with or without the final slash, all end in the same
// state, so a term expands to the https form even when the page named the http one.
TEST(SchemaContext, EveryNameOfSchemaOrgsContextSetsTheHTTPSVocabularyAndThreeBindings) {
    for (const char* name : {"https://schema.org/", "https://schema.org", "http://schema.org/", "http://schema.org"}) {
        SCOPED_TRACE(name);
        // The name is wrapped in quotes because the fixture must be a JSON document, here a single
        // string.
        auto context = applied("\"" + std::string(name) + "\"");
        EXPECT_EQ(context.vocabulary, "https://schema.org/");
        EXPECT_FALSE(context.unknownContext);
        EXPECT_TRUE(context.messages.empty());
        // An assertion rather than an expectation, since the at() calls below throw when a binding
        // is absent.
        ASSERT_EQ(context.bindings.size(), 3u);
        EXPECT_EQ(context.bindings.at("schema").iri, "https://schema.org/");
        EXPECT_TRUE(context.bindings.at("schema").prefix);
        EXPECT_EQ(context.bindings.at("id").iri, "@id");
        EXPECT_FALSE(context.bindings.at("id").prefix);
        EXPECT_EQ(context.bindings.at("type").iri, "@type");
        EXPECT_EQ(context.expandIRI("name"), "https://schema.org/name");
        EXPECT_EQ(context.expandIRI("schema:Person"), "https://schema.org/Person");
    }
    // Compared exactly: another letter case or a path is somebody else's context.
    for (const char* name :
         {"HTTPS://schema.org/", "https://schema.org/docs/jsonldcontext.json", " https://schema.org"}) {
        // An unrecognised name is handled as an external context: no vocabulary is set and the
        // context is marked unknown.
        auto context = applied("\"" + std::string(name) + "\"");
        EXPECT_FALSE(context.vocabulary.has_value()) << name;
        EXPECT_TRUE(context.unknownContext) << name;
    }
}

// Naming schema.org adds to the state left by earlier array elements instead of replacing it: "ex"
// still works as a prefix, and the base passed in at the start is untouched.
TEST(SchemaContext, SchemaOrgContextKeepsOtherBindingsAndTheBase) {
    auto context = applied(R"([{"ex": "https://example.com/ns#"}, "https://schema.org"])", "https://example.com/");
    EXPECT_EQ(context.bindings.at("ex").iri, "https://example.com/ns#");
    EXPECT_EQ(context.baseURL, "https://example.com/");
    EXPECT_EQ(context.expandIRI("ex:thing"), "https://example.com/ns#thing");
}

// keywordEntry looks for the keyword itself among an object's members, then for a member whose
// name is bound to that keyword. The parsed objects are held in named variables because the
// returned pointer is read after the call.
TEST(SchemaContext, KeywordEntryHonoursAliasesAndPrefersTheKeywordItself) {
    auto context = applied(R"("http://schema.org")");
    auto aliased = json(R"({"id": "a", "name": "b"})");
    auto entry = context.keywordEntry("@id", std::get<JSONValue::Object>(aliased.value).members);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "id");

    // Both spellings are present, and "@id" wins although the alias "id" is written first.
    auto both = json(R"({"id": "alias", "@id": "keyword"})");
    entry = context.keywordEntry("@id", std::get<JSONValue::Object>(both.value).members);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "@id");

    // The object has neither "@type" nor its alias "type", and an empty map has no members at all;
    // both give a null pointer, which callers must check for.
    EXPECT_EQ(context.keywordEntry("@type", std::get<JSONValue::Object>(aliased.value).members), nullptr);
    EXPECT_EQ(context.keywordEntry("@id", JSONValue::Map{}), nullptr);

    // Of two aliases the one that sorts first wins.
    auto twoAliases = applied(R"({"b": "@type", "a": "@type"})");
    auto object = json(R"({"b": "X", "a": "Y"})");
    entry = twoAliases.keywordEntry("@type", std::get<JSONValue::Object>(object.value).members);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "a");
}

// The unfetched context might have defined "name" differently, so the vocabulary is not used for
// it even though schema.org set one. Terms with a binding, such as "id", and names with a bound
// prefix, such as "schema:name", still expand because their meaning is known.
TEST(SchemaContext, AnUnfetchedContextLeavesBareTermsUnexpandedUntilANullContext) {
    auto context = applied(R"(["https://example.com/context.jsonld", "https://schema.org"])");
    EXPECT_TRUE(context.unknownContext);
    EXPECT_EQ(context.vocabulary, "https://schema.org/");
    EXPECT_EQ(context.expandIRI("name"), std::nullopt);
    EXPECT_EQ(context.expandIRI("schema:name"), "https://schema.org/name");
    EXPECT_EQ(context.expandIRI("id"), "@id");
    EXPECT_EQ(context.expandIRI("type"), "@type");
    EXPECT_EQ(messages(context),
              Messages{"External JSON-LD context https://example.com/context.jsonld was not fetched; "
                       "terms depending on it were skipped."});

    // The null discards the unknown mark and its message along with the definitions, so the
    // schema.org context after it starts clean and "name" expands through the vocabulary again.
    auto reset = applied(R"(["https://example.com/context.jsonld", null, "https://schema.org"])");
    EXPECT_FALSE(reset.unknownContext);
    EXPECT_TRUE(reset.messages.empty());
    EXPECT_EQ(reset.expandIRI("name"), "https://schema.org/name");
}

TEST(SchemaContext, NullKeepsOnlyTheBase) {
    // The 5 is an unsupported shape that would leave a mark and a message, and the object before
    // it sets a vocabulary and a binding. The final null has to clear all four, leaving just the
    // base.
    auto context =
        applied(R"([{"@vocab": "https://v.example/", "a": "https://a.example/"}, 5, null])", "https://example.com/");
    EXPECT_FALSE(context.vocabulary.has_value());
    EXPECT_TRUE(context.bindings.empty());
    EXPECT_FALSE(context.unknownContext);
    EXPECT_TRUE(context.messages.empty());
    EXPECT_EQ(context.baseURL, "https://example.com/");
}

TEST(SchemaContext, ExpansionRules) {
    auto context = applied(R"({
        "@vocab": "https://v.example/",
        "ex": "https://example.com/ns#",
        "notPrefix": {"@id": "https://np.example/", "@prefix": false},
        "unmapped": null,
        "chainA": "chainB",
        "chainB": "ex:b",
        "alias": "@type"
    })");
    struct Case {
        std::string term;
        std::optional<std::string> expected;
    };
    // "unmapped" is bound to null, so it gives no IRI instead of falling back to the vocabulary.
    // "ex:" has an empty suffix and gives the prefix IRI alone. "notPrefix:x" stays as written
    // because its definition sets "@prefix" to false.
    const Case cases[] = {
        {"@type", "@type"},
        {"@anything", "@anything"},
        {"name", "https://v.example/name"},
        {"ex:thing", "https://example.com/ns#thing"},
        {"ex:", "https://example.com/ns#"},
        {"chainA", "https://example.com/ns#b"},
        {"alias", "@type"},
        {"unmapped", std::nullopt},
        {"unmapped:x", "unmapped:x"},  // bound, but not as a prefix
        {"notPrefix:x", "notPrefix:x"},
        {"other:x", "other:x"},
        {"https://example.org/x", "https://example.org/x"},
        {"_:b0", "_:b0"},
        {":x", ":x"},
    };
    for (const auto& c : cases) EXPECT_EQ(context.expandIRI(c.term), c.expected) << c.term;

    // The second argument holds the terms already followed. A term found in it is a cycle and
    // gives nothing, and so does a set of 64 entries, whatever they are. With "t0" erased 63
    // remain, and "name" expands again.
    EXPECT_EQ(context.expandIRI("name", {"name"}), std::nullopt);
    std::set<std::string, std::less<>> full;
    for (int i = 0; i < 64; ++i) full.insert("t" + std::to_string(i));
    EXPECT_EQ(context.expandIRI("name", full), std::nullopt);
    full.erase("t0");
    EXPECT_EQ(context.expandIRI("name", full), "https://v.example/name");
}

TEST(SchemaContext, ExpansionInAnUnknownContextKeepsOnlyAbsoluteIRIsAndBlankNodes) {
    auto context = applied(R"(["https://example.com/ctx", {"bound": "https://b.example/"}])");
    ASSERT_TRUE(context.unknownContext);
    struct Case {
        std::string term;
        std::optional<std::string> expected;
    };
    const Case cases[] = {
        {"http://x.example/a", "http://x.example/a"},
        {"https://x.example/a", "https://x.example/a"},
        {"urn:isbn:1", "urn:isbn:1"},
        {"_:b0", "_:b0"},
        {"mailto:a@example.com", std::nullopt},
        {"other:x", std::nullopt},
        {"name", std::nullopt},
        {"bound", "https://b.example/"},
        {"bound:x", "https://b.example/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(context.expandIRI(c.term), c.expected) << c.term;
}

TEST(SchemaContext, ChainsAndCyclesEndWithoutAnIRI) {
    // Each term leads back to the other. Both bindings stay in the map without an IRI and with
    // skipValues set, which keeps the terms recognisable as defined but unusable.
    auto cycle = applied(R"({"a": "b", "b": "a"})");
    for (const char* term : {"a", "b"}) {
        EXPECT_FALSE(cycle.bindings.at(term).iri.has_value()) << term;
        EXPECT_TRUE(cycle.bindings.at(term).skipValues) << term;
    }
    EXPECT_EQ(messages(cycle), (Messages{"Term definition a could not be expanded; affected terms were skipped.",
                                         "Term definition b could not be expanded; affected terms were skipped."}));

    // At most 63 terms are followed before the IRI a chain ends on.
    SchemaContext context = SchemaContext::initial(std::nullopt);
    // The bindings are written directly, leaving expandIRI to follow the whole chain. From "t8" to
    // "t70" there are 63 terms, which is allowed; starting at "t7" makes 64 and gives nothing.
    for (int i = 0; i < 70; ++i)
        context.bindings["t" + std::to_string(i)] = {"t" + std::to_string(i + 1), false, false};
    context.bindings["t70"] = {"https://end.example/", false, false};
    EXPECT_EQ(context.expandIRI("t8"), "https://end.example/");
    EXPECT_EQ(context.expandIRI("t7"), std::nullopt);
}

// Checks what a single definition leaves behind: the IRI, whether it may serve as a prefix,
// whether values under the term are skipped, and the message. These vary independently: a "@json"
// type keeps its IRI but skips values silently, while an empty object without a vocabulary has no
// IRI and still does not set skipValues.
TEST(SchemaContext, TermDefinitions) {
    struct Case {
        std::string name;
        std::string context;
        std::string term;
        std::optional<std::string> iri;
        bool prefix;
        bool skipValues;
        Messages messages;
    };
    // A term defined as its own name takes the vocabulary instead of counting as a cycle, and
    // fails only when there is no vocabulary. A string definition ending in a colon becomes a
    // prefix, but an object whose "@id" ends in a colon does so only with "@prefix" true; an "@id"
    // ending in a hash needs no such declaration.
    const Case cases[] = {
        {"own name with a vocabulary",
         R"({"@vocab": "https://schema.org/", "name": "name"})",
         "name",
         "https://schema.org/name",
         false,
         false,
         {}},
        {"own name without a vocabulary",
         R"({"name": "name"})",
         "name",
         std::nullopt,
         false,
         true,
         {"Term definition name could not be expanded; affected terms were skipped."}},
        {"string ending in a colon", R"({"p": "https://p.example:"})", "p", "https://p.example:", true, false, {}},
        {"string ending in a slash", R"({"p": "https://p.example/"})", "p", "https://p.example/", true, false, {}},
        {"string ending otherwise", R"({"p": "https://p.example/x"})", "p", "https://p.example/x", false, false, {}},
        {"object id ending in a colon",
         R"({"p": {"@id": "https://p.example:"}})",
         "p",
         "https://p.example:",
         false,
         false,
         {}},
        {"object id ending in a colon, declared a prefix",
         R"({"p": {"@id": "https://p.example:", "@prefix": true}})",
         "p",
         "https://p.example:",
         true,
         false,
         {}},
        {"object id ending in a hash",
         R"({"p": {"@id": "https://p.example#"}})",
         "p",
         "https://p.example#",
         true,
         false,
         {}},
        {"object without id, with a vocabulary",
         R"({"@vocab": "https://v.example/", "p": {}})",
         "p",
         "https://v.example/p",
         false,
         false,
         {}},
        {"object without id or vocabulary", R"({"p": {}})", "p", std::nullopt, false, false, {}},
        {"object with a non-string id", R"({"p": {"@id": 5}})", "p", std::nullopt, false, false, {}},
        {"null", R"({"p": null})", "p", std::nullopt, false, true, {}},
        {"set container",
         R"({"p": {"@id": "https://p.example/x", "@container": "@set"}})",
         "p",
         "https://p.example/x",
         false,
         false,
         {}},
        {"set and list container",
         R"({"p": {"@id": "https://p.example/x", "@container": ["@set", "@list"]}})",
         "p",
         "https://p.example/x",
         false,
         false,
         {}},
        {"language container",
         R"({"p": {"@id": "https://p.example/x", "@container": "@language"}})",
         "p",
         "https://p.example/x",
         false,
         true,
         {"Map container for p is not expanded; its values were skipped."}},
        {"index container",
         R"({"p": {"@id": "https://p.example/x", "@container": ["@set", "@index"]}})",
         "p",
         "https://p.example/x",
         false,
         true,
         {"Map container for p is not expanded; its values were skipped."}},
        {"empty container",
         R"({"p": {"@id": "https://p.example/x", "@container": []}})",
         "p",
         "https://p.example/x",
         false,
         true,
         {"Map container for p is not expanded; its values were skipped."}},
        {"json type",
         R"({"p": {"@id": "https://p.example/x", "@type": "@json"}})",
         "p",
         "https://p.example/x",
         false,
         true,
         {}},
        {"scoped",
         R"({"p": {"@id": "https://p.example/x", "@context": {}}})",
         "p",
         std::nullopt,
         false,
         true,
         {"Scoped, reverse, or nested term definition p is not expanded; affected terms were skipped."}},
        {"reverse",
         R"({"p": {"@reverse": "https://p.example/x"}})",
         "p",
         std::nullopt,
         false,
         true,
         {"Scoped, reverse, or nested term definition p is not expanded; affected terms were skipped."}},
        {"nest",
         R"({"p": {"@id": "https://p.example/x", "@nest": "n"}})",
         "p",
         std::nullopt,
         false,
         true,
         {"Scoped, reverse, or nested term definition p is not expanded; affected terms were skipped."}},
        {"array",
         R"({"p": ["https://p.example/"]})",
         "p",
         std::nullopt,
         false,
         true,
         {"Unsupported term definition p was skipped."}},
        {"number", R"({"p": 1})", "p", std::nullopt, false, true, {"Unsupported term definition p was skipped."}},
        {"boolean", R"({"p": true})", "p", std::nullopt, false, true, {"Unsupported term definition p was skipped."}},
        {"compact IRI through another term",
         R"({"ex": "https://ex.example/", "p": "ex:p"})",
         "p",
         "https://ex.example/p",
         false,
         false,
         {}},
        {"compact IRI with an unknown prefix", R"({"p": "zz:p"})", "p", "zz:p", false, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = applied(c.context);
        // Rejected definitions must leave a binding too, so that the term is skipped rather than
        // expanded through the vocabulary. A failure here returns from the whole test, and the
        // remaining cases do not run.
        ASSERT_TRUE(context.bindings.contains(c.term));
        const auto& binding = context.bindings.at(c.term);
        EXPECT_EQ(binding.iri, c.iri);
        EXPECT_EQ(binding.prefix, c.prefix);
        EXPECT_EQ(binding.skipValues, c.skipValues);
        EXPECT_EQ(messages(context), c.messages);
    }
}

TEST(SchemaContext, DefinitionsAreResolvedAgainstEachOtherWhateverTheirOrder) {
    // "z" is the prefix of "a", though "a" sorts first.
    auto context = applied(R"({"a": "z:thing", "z": "https://z.example/"})");
    // The stored IRI is already the full one, so the prefix was resolved while the context was
    // applied and not left for expandIRI to follow.
    EXPECT_EQ(context.bindings.at("a").iri, "https://z.example/thing");
    EXPECT_EQ(context.expandIRI("a"), "https://z.example/thing");
}

TEST(SchemaContext, NestingBeyondTheBoundIsRefused) {
    // Wraps the schema.org name in the given number of arrays. Each array adds one level, so the
    // string itself sits at a depth equal to that number.
    auto nested = [](int arrays) {
        return std::string(arrays, '[') + "\"https://schema.org\"" + std::string(arrays, ']');
    };
    // With 64 arrays the string is reached at depth 64 and refused; with 63 it is reached at depth
    // 63 and applied. A refusal marks the context unknown, so bare terms are not expanded on
    // partial knowledge.
    auto deep = applied(nested(64));
    EXPECT_TRUE(deep.unknownContext);
    EXPECT_FALSE(deep.vocabulary.has_value());
    EXPECT_EQ(messages(deep), Messages{"Context nesting exceeds the supported depth."});

    auto shallow = applied(nested(63));
    EXPECT_FALSE(shallow.unknownContext);
    EXPECT_EQ(shallow.vocabulary, "https://schema.org/");

    // Refusal changes nothing but the mark.
    auto context = applied(R"("https://schema.org")");
    // Passing 64 as the starting depth reaches the bound without any nesting. The vocabulary and
    // the three bindings from before must survive.
    context.apply(json(R"("https://example.com/ctx")"), 64);
    EXPECT_EQ(context.vocabulary, "https://schema.org/");
    EXPECT_EQ(context.bindings.size(), 3u);
    EXPECT_TRUE(context.unknownContext);
}

TEST(SchemaContext, UnsupportedShapesAndKeywords) {
    // An unsupported shape in the array discards what the earlier schema.org element set up,
    // unlike a refusal for depth, and marks the context unknown.
    auto number = applied(R"(["https://schema.org", 5])");
    EXPECT_TRUE(number.bindings.empty());
    EXPECT_FALSE(number.vocabulary.has_value());
    EXPECT_TRUE(number.unknownContext);
    EXPECT_EQ(messages(number), Messages{"Unsupported JSON-LD context shape was skipped."});

    // A malformed "@base" leaves the previous base in place and does not mark the context, so it
    // costs no more than a message.
    auto base = applied(R"({"@base": 5})", "https://example.com/page");
    EXPECT_EQ(base.baseURL, "https://example.com/page");
    EXPECT_FALSE(base.unknownContext);
    EXPECT_EQ(messages(base), Messages{"Unsupported @base shape was skipped."});

    // A malformed "@vocab", by contrast, drops the vocabulary set earlier. Bare names then stay
    // unexpanded instead of taking a vocabulary the page tried to replace.
    auto vocab = applied(R"([{"@vocab": "https://v.example/"}, {"@vocab": 5}])");
    EXPECT_FALSE(vocab.vocabulary.has_value());
    EXPECT_EQ(messages(vocab), Messages{"Unsupported @vocab shape was skipped."});

    // The unsupported keyword marks the context unknown, yet the other definitions in the same
    // object still apply, so "a" expands through its own binding.
    auto propagate = applied(R"({"@propagate": false, "a": "https://a.example/"})");
    EXPECT_TRUE(propagate.unknownContext);
    EXPECT_EQ(propagate.expandIRI("a"), "https://a.example/");
    EXPECT_EQ(messages(propagate),
              Messages{"Context propagation/protection semantics are not expanded; ambiguous terms were skipped."});
    EXPECT_TRUE(applied(R"({"@protected": true})").unknownContext);

    // Version, language and direction pass without a message.
    auto quiet = applied(R"({"@version": 1.1, "@language": "en", "@direction": "ltr"})");
    EXPECT_FALSE(quiet.unknownContext);
    EXPECT_TRUE(quiet.messages.empty());
}

TEST(SchemaContext, ImportIsNotFetchedButTheRestOfTheObjectApplies) {
    auto context =
        applied(R"(["https://schema.org", {"@import": "https://x.example/ctx", "@vocab": "https://v.example/"}])");
    EXPECT_EQ(context.vocabulary, "https://v.example/");
    EXPECT_TRUE(context.bindings.empty());
    EXPECT_TRUE(context.unknownContext);
    EXPECT_EQ(messages(context), Messages{"JSON-LD @import is not fetched; dependent terms were skipped."});
}

TEST(SchemaContext, BaseAndVocabularyResolution) {
    struct Case {
        std::string name;
        std::optional<AbsoluteURL> base;
        std::string context;
        std::optional<std::string> baseURL;
        std::optional<std::string> vocabulary;
        Messages messages;
    };
    // Without a base, a relative "@base" silently leaves none, while a relative "@vocab" adds a
    // message. A null clears either value without one. The compact "schema:" works as a vocabulary
    // because the schema.org element before it has already bound that prefix.
    const Case cases[] = {
        {"relative base",
         "https://example.com/a/b",
         R"({"@base": "../c/"})",
         "https://example.com/c/",
         std::nullopt,
         {}},
        {"absolute base without a base",
         std::nullopt,
         R"({"@base": "https://other.example/x"})",
         "https://other.example/x",
         std::nullopt,
         {}},
        {"relative base without a base", std::nullopt, R"({"@base": "x/y"})", std::nullopt, std::nullopt, {}},
        {"null base", "https://example.com/", R"({"@base": null})", std::nullopt, std::nullopt, {}},
        {"relative vocabulary",
         "https://example.com/a/b",
         R"({"@vocab": "terms#"})",
         "https://example.com/a/b",
         "https://example.com/a/terms#",
         {}},
        {"relative vocabulary against the new base",
         "https://example.com/a/b",
         R"({"@base": "https://b.example/dir/", "@vocab": "v/"})",
         "https://b.example/dir/",
         "https://b.example/dir/v/",
         {}},
        {"relative vocabulary without a base",
         std::nullopt,
         R"({"@vocab": "terms#"})",
         std::nullopt,
         std::nullopt,
         {"Relative @vocab has no usable base URL."}},
        {"compact vocabulary",
         std::nullopt,
         R"(["https://schema.org", {"@vocab": "schema:"}])",
         std::nullopt,
         "https://schema.org/",
         {}},
        {"absolute vocabulary", std::nullopt, R"({"@vocab": "urn:terms:"})", std::nullopt, "urn:terms:", {}},
        {"null vocabulary",
         std::nullopt,
         R"(["https://schema.org", {"@vocab": null}])",
         std::nullopt,
         std::nullopt,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto context = applied(c.context, c.base);
        EXPECT_EQ(context.baseURL, c.baseURL);
        EXPECT_EQ(context.vocabulary, c.vocabulary);
        EXPECT_EQ(messages(context), c.messages);
    }
}

TEST(SchemaContext, ExpansionsGrowingPastTheLengthBoundGiveNothing) {
    // The leading part is 18 characters and the closing slash is one more, hence the 19 subtracted
    // to land exactly on the bound. The slash also makes "l" usable as a prefix.
    const std::string longIRI = "https://l.example/" + std::string(SchemaContext::kMaximumIRILength - 19, 'a') + "/";
    ASSERT_EQ(longIRI.size(), SchemaContext::kMaximumIRILength);
    const std::string longTerm(3 * SchemaContext::kMaximumIRILength, 't');
    // "m" is bound before "l" exists, so its IRI is only followed through "l" when a term is expanded.
    auto context = applied(R"([{"m": "l:bbbb/"}, {"l": ")" + longIRI + R"(", "@vocab": "https://v.example/"}])");
    struct Case {
        std::string term;
        std::optional<std::string> expansion;
        bool overLengthBound;
    };
    // The bound applies to an IRI that has to be followed, not to the final joining of prefix and
    // suffix, so "l:" with the long term may exceed it. For "m:x" the prefix "m" must first expand
    // through "l", giving the bound plus the five characters of "bbbb/", which is refused and
    // reported through the flag.
    const Case cases[] = {
        {"l", longIRI, false},
        {"l:x", longIRI + "x", false},
        {"l:" + longTerm, longIRI + longTerm, false},
        {longTerm, "https://v.example/" + longTerm, false},
        {"https://a.example/" + longTerm, "https://a.example/" + longTerm, false},
        {"m:x", std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.term.substr(0, 20));
        // Reset for each case, so a flag raised by one expansion cannot carry over into the next.
        bool overLengthBound = false;
        EXPECT_EQ(context.expandIRI(c.term, {}, &overLengthBound), c.expansion);
        EXPECT_EQ(overLengthBound, c.overLengthBound);
    }

    // A binding's IRI is held to the bound itself.
    auto overlong = applied(R"({"o": ")" + longIRI + R"(x"})");
    EXPECT_EQ(overlong.bindings.at("o").iri, std::nullopt);
    EXPECT_EQ(messages(overlong), Messages{"Term definition o could not be expanded; affected terms were skipped."});

    // Many terms each repeating one long prefix stop growing once the growth bound is spent.
    std::string many = R"({"p": "https://p.example/)" + std::string(1000, 'p') + R"(/")";
    // Every "p:" expands to a little over 1000 characters, so twice the growth bound divided by
    // 1000 asks for more than double what is allowed. Some terms must therefore end without an
    // IRI.
    const int terms = 2 * static_cast<int>(SchemaContext::kMaximumExpansionGrowth / 1000);
    for (int i = 0; i < terms; ++i) many += ", \"t" + std::to_string(i) + "\": \"p:\"";
    many += "}";
    auto grown = applied(many);
    int expanded = 0;
    for (const auto& [term, binding] : grown.bindings) expanded += binding.iri.has_value() ? 1 : 0;
    // The limits are loose on purpose of the check: more than a quarter must expand, to show that
    // ordinary repetition works, and fewer than all, to show that the bound stops it. The exact
    // count depends on how growth is tallied.
    EXPECT_GT(expanded, terms / 4);
    EXPECT_LT(expanded, terms);
}

TEST(SchemaContext, ChangeLogUndoesAnApplication) {
    // The starting context carries a binding, a vocabulary, a base, a message and, through
    // "@protected", the unknown mark, so the undo has something of every kind to restore.
    auto context = applied(R"([{"keep": "https://k.example/", "@vocab": "https://v.example/"}, {"@protected": true}])",
                           "https://example.com/");
    const auto before = context;
    SchemaContext::ChangeLog changes;
    // The mark records a position in the log before the application; the same value serves both to
    // list the messages added since and to revert to that point.
    const auto mark = changes.mark();
    context.apply(json(R"([null, "https://schema.org",
                           {"@base": "https://b.example/", "keep": null, "n": {"@container": "@index"}}])"),
                  0, &changes);
    // Three schema.org bindings plus "keep" and "n". The null definition of "keep" counts because
    // it is stored as a binding without an IRI.
    EXPECT_EQ(context.bindings.size(), 5u);
    EXPECT_EQ(changes.messagesAddedSince(mark, context),
              Messages{"Map container for n is not expanded; its values were skipped."});
    changes.revert(context, mark);
    EXPECT_EQ(context.vocabulary, before.vocabulary);
    EXPECT_EQ(context.baseURL, before.baseURL);
    EXPECT_EQ(context.unknownContext, before.unknownContext);
    EXPECT_EQ(context.messages, before.messages);
    // The four added bindings must be removed and "keep" must regain its old IRI, which the
    // application both cleared and redefined.
    ASSERT_EQ(context.bindings.size(), 1u);
    EXPECT_EQ(context.bindings.at("keep").iri, "https://k.example/");

    // A message that a later null drops again was not added.
    const auto second = changes.mark();
    context.apply(json(R"(["https://x.example/c", null])"), 0, &changes);
    EXPECT_TRUE(changes.messagesAddedSince(second, context).empty());
}

// Takes an already expanded IRI and returns what follows the schema.org root, for http and https
// alike. The root is matched exactly, and the rest must be non-empty and hold no slash, hash or
// question mark; a compact "schema:Person" is not expanded first.
TEST(SchemaContext, SchemaOrgLocalNames) {
    struct Case {
        std::string iri;
        std::optional<std::string> localName;
    };
    const Case cases[] = {
        {"https://schema.org/Person", "Person"},
        {"http://schema.org/name", "name"},
        {"https://schema.org/", std::nullopt},
        {"https://schema.org/a/b", std::nullopt},
        {"https://schema.org/a#b", std::nullopt},
        {"https://schema.org/a?b", std::nullopt},
        {"HTTPS://schema.org/Person", std::nullopt},
        {"https://www.schema.org/Person", std::nullopt},
        {"schema:Person", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(SchemaContext::schemaOrgLocalName(c.iri), c.localName) << c.iri;
}

// A lone string counts as a list of one. From an array only the direct string elements are taken,
// in order, so the "b" inside the inner array is left out; other values give an empty list.
TEST(JSONValueOperations, StringValues) {
    EXPECT_EQ(stringValues(json(R"("a")")), std::vector<std::string>{"a"});
    EXPECT_EQ(stringValues(json(R"(["a", 1, ["b"], null, "c"])")), (std::vector<std::string>{"a", "c"}));
    EXPECT_TRUE(stringValues(json("1")).empty());
    EXPECT_TRUE(stringValues(json(R"({"a": "b"})")).empty());
    EXPECT_TRUE(stringValues(json("[]")).empty());
}

TEST(JSONValueOperations, TraversalBudgetStopsAtTheFirstValueOverIt) {
    const auto value = json(R"({"a": [1, [2]], "b": {"c": null}})");  // 7 values, deepest at depth 3
    struct Case {
        std::int64_t depth, visitedBefore, maximumNodes, maximumDepth;
        bool fits;
        std::int64_t visitedAfter;
    };
    // Values are counted parent first. With a maximum depth of 2, the object, the array, 1 and the
    // inner array are counted, and the 2 at depth 3 stops the walk at 4 without being counted
    // itself. A starting depth of 1 shifts the deepest value to 4, so that case needs a maximum of
    // 4.
    const Case cases[] = {
        {0, 0, 7, 3, true, 7},   {0, 0, 6, 3, false, 6}, {0, 0, 7, 2, false, 4},   {1, 0, 7, 4, true, 7},
        {0, 5, 12, 3, true, 12}, {0, 5, 5, 3, false, 5}, {4, 0, 100, 3, false, 0}, {0, 0, 0, 0, false, 0},
    };
    for (const auto& c : cases) {
        // The counter is both input and output, which lets several calls share one budget:
        // starting at 5, the seven values need a maximum of 12.
        std::int64_t visited = c.visitedBefore;
        EXPECT_EQ(fitsTraversalBudget(value, c.depth, visited, c.maximumNodes, c.maximumDepth), c.fits)
            << c.maximumNodes << " " << c.maximumDepth;
        EXPECT_EQ(visited, c.visitedAfter) << c.maximumNodes << " " << c.maximumDepth;
    }
    std::int64_t visited = 0;
    // Both limits are inclusive: one value at depth 0 fits a maximum of one value and depth 0.
    EXPECT_TRUE(fitsTraversalBudget(json("5"), 0, visited, 1, 0));
}

TEST(JSONValueOperations, MembersInOrderComparesNormalizedNames) {
    // "e" + U+0301 is "é" in NFC, which sorts after "f"; by raw bytes it would sort before.
    auto value = json("{\"f\": 1, \"e\\u0301\": 2, \"d\": 3}");
    std::vector<std::string> names;
    // The list holds pointers to the object's members, so the parsed value has to stay alive for
    // the whole loop.
    for (const auto* member : membersInOrder(std::get<JSONValue::Object>(value.value).members)) {
        names.push_back(member->name);
    }
    // Normalisation serves the comparison only: the name comes back with its original bytes, "e"
    // followed by the combining accent, not the composed letter.
    EXPECT_EQ(names, (std::vector<std::string>{"d", "f", "e\xCC\x81"}));
}

}  // namespace SchemaContextTests

}  // namespace quiverbed
