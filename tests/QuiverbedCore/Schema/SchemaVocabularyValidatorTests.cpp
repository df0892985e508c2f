/*
 * Runs structured-data blocks through the vocabulary validator and compares the reports: status,
 * counts of entities and terms, issues and limitation sentences. Most tests pass JSON text to a
 * validate() helper, which parses it into a block named "n1" and calls the validator with a fixed
 * base URL. Issues are findings about the data, while limitations name what was not checked; a
 * limitation beyond the two closing sentences makes the status partial, even when issues were
 * found. The later tests pass small limits to reach the node, depth and issue budgets, and compare
 * runs on several threads.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "QuiverbedCore/JSON/JSONCoding.h"
#include "QuiverbedCore/JSON/JSONReader.h"
#include "QuiverbedCore/Schema/SchemaVocabularyValidator.h"

#include "QuiverbedCore/Schema/SchemaContext.h"

namespace quiverbed {

namespace SchemaVocabularyValidatorTests {

using Severity = SchemaValidationIssue::Severity;
using Status = SchemaValidationReport::Status;
using Texts = std::vector<std::string>;

// These sentences are compared in full, so a change of wording in the validator has to be made
// here too.
const std::string kDomainsAreAdvisory =
    "Property domains are advisory: Schema.org permits extensions and does not define universally required "
    "properties.";
const std::string kNotChecked =
    "Value ranges, complete JSON-LD expansion, and search-provider rich-result eligibility are not checked.";
// Expected ahead of the two closing sentences once the matching limit has refused something;
// exactly using up a limit does not produce them.
const std::string kNodeBudget = "Node budget reached; remaining structured data was not checked.";
const std::string kDepthBudget = "Depth budget reached; deeper structured data was not checked.";
const std::string kIssueBudget = "Issue budget reached; further issues were not recorded.";

// Builds a block whose syntax is already marked valid, so the validator gets the parsed value and
// does not have to read the text.
StructuredDataBlock block(std::string id, std::string_view text) {
    auto value = JSONReader::read(text);
    // Throwing makes a typing error in a fixture fail its test at once, instead of passing for a
    // finding of the validator.
    if (!value) throw std::invalid_argument("fixture is not JSON: " + std::string(text));
    return StructuredDataBlock{std::move(id), std::string(text), {StructuredDataBlock::Syntax::Valid{*value}}, {}};
}

// Limits come before the base here, the reverse of the validator's own order, because tests often
// change the limits and seldom the base.
SchemaValidationReport validate(const std::vector<StructuredDataBlock>& blocks,
                                const SchemaValidationLimits& limits = SchemaValidationLimits::standard,
                                std::optional<AbsoluteURL> base = "https://example.com/page") {
    return SchemaVocabularyValidator::validate(blocks, base, limits);
}

// The braces in the call below form a vector holding one block, which selects the overload above;
// a block cannot become a string_view, so this function does not call itself.
SchemaValidationReport validate(std::string_view text,
                                const SchemaValidationLimits& limits = SchemaValidationLimits::standard) {
    return validate({block("n1", text)}, limits);
}

// Readable in a failure message.
std::string describe(const SchemaValidationReport& report) { return writeJSON(encodeJSON(report), true); }

// Takes the expected sentences by value and appends the closing pair. The comparison is of
// vectors, so order matters: specific limitations first, then the domain sentence, then the
// sentence on what is not checked.
Texts withClosingSentences(Texts limitations) {
    limitations.push_back(kDomainsAreAdvisory);
    limitations.push_back(kNotChecked);
    return limitations;
}

TEST(SchemaVocabularyValidator, PersonWithANameHasNoIssues) {
    auto report = validate(R"({"@context": "https://schema.org", "@type": "Person", "name": "Ada"})");
    EXPECT_EQ(report.vocabularyVersion, "30.0");
    EXPECT_EQ(report.status, Status::noIssuesFound) << describe(report);
    EXPECT_EQ(report.checkedEntityCount, 1);
    // The type Person and the property name are the two terms; "@context" and the value "Ada" are
    // not counted.
    EXPECT_EQ(report.checkedTermCount, 2);
    EXPECT_TRUE(report.issues.empty());
    EXPECT_EQ(report.limitations, withClosingSentences({}));
}

// One block, one issue.
TEST(SchemaVocabularyValidator, VocabularyFindings) {
    // The expected issue is written out in full: code, severity, block id, JSON pointer, term,
    // message and the names suggested in place of the term. Comparing whole issues also catches a
    // wrong pointer or a missing suggestion.
    struct Case {
        std::string name;
        std::string json;
        SchemaValidationIssue issue;
    };
    // The pointer keeps the key as written, while the term is the expanded name without its
    // namespace: "s:Persn" is reported as Persn. In a pointer "~" becomes "~0" and "/" becomes
    // "~1", so the key "a~b/c" gives "/a~0b~1c". A term that is both superseded and in the attic
    // gives just the superseded issue. The domain message sorts the node's classes but keeps
    // repeats, so Person, Patient, Person reads as Patient, Person, Person.
    const Case cases[] = {
        {"misspelt type",
         R"({"@context": "https://schema.org", "@type": "Persn", "name": "Ada"})",
         {"schema.vocabulary.unknown-type",
          Severity::warning,
          "n1",
          "/@type",
          "Persn",
          "Persn is not a known Schema.org type in vocabulary 30.0.",
          {}}},
        {"misspelt property",
         R"({"@context": "https://schema.org", "@type": "Person", "nmae": "Ada"})",
         {"schema.vocabulary.unknown-property",
          Severity::warning,
          "n1",
          "/nmae",
          "nmae",
          "nmae is not a known Schema.org property in vocabulary 30.0.",
          {}}},
        {"property used as a type",
         R"({"@context": "https://schema.org", "@type": "name"})",
         {"schema.vocabulary.unknown-type",
          Severity::warning,
          "n1",
          "/@type",
          "name",
          "name is not a known Schema.org type in vocabulary 30.0.",
          {}}},
        {"type used as a property",
         R"({"@context": "https://schema.org", "@type": "Person", "Person": "x"})",
         {"schema.vocabulary.unknown-property",
          Severity::warning,
          "n1",
          "/Person",
          "Person",
          "Person is not a known Schema.org property in vocabulary 30.0.",
          {}}},
        {"superseded property",
         R"({"@context": "https://schema.org", "@type": "Movie", "actors": "Ada"})",
         {"schema.vocabulary.superseded",
          Severity::advisory,
          "n1",
          "/actors",
          "actors",
          "Schema.org marks actors as superseded; review actor instead.",
          {"actor"}}},
        {"superseded type",
         R"({"@context": "https://schema.org", "@type": "Code"})",
         {"schema.vocabulary.superseded",
          Severity::advisory,
          "n1",
          "/@type",
          "Code",
          "Schema.org marks Code as superseded; review SoftwareSourceCode instead.",
          {"SoftwareSourceCode"}}},
        {"superseded and in the attic",
         R"({"@context": "https://schema.org", "@type": "ProductReturnPolicy"})",
         {"schema.vocabulary.superseded",
          Severity::advisory,
          "n1",
          "/@type",
          "ProductReturnPolicy",
          "Schema.org marks ProductReturnPolicy as superseded; review MerchantReturnPolicy instead.",
          {"MerchantReturnPolicy"}}},
        {"attic type",
         R"({"@context": "https://schema.org", "@type": "StupidType"})",
         {"schema.vocabulary.attic",
          Severity::advisory,
          "n1",
          "/@type",
          "StupidType",
          "StupidType belongs to Schema.org's retired attic vocabulary; review its current use.",
          {}}},
        {"unexpected domain",
         R"({"@context": "https://schema.org", "@type": "Person", "price": "5"})",
         {"schema.vocabulary.unexpected-domain",
          Severity::advisory,
          "n1",
          "/price",
          "price",
          "price is usually used on DonateAction, Offer, PriceSpecification, TradeAction; review its use on Person.",
          {"DonateAction", "Offer", "PriceSpecification", "TradeAction"}}},
        {"unexpected domain lists every class as given",
         R"({"@context": "https://schema.org", "@type": ["Person", "Patient", "Person"], "worstRating": 1})",
         {"schema.vocabulary.unexpected-domain",
          Severity::advisory,
          "n1",
          "/worstRating",
          "worstRating",
          "worstRating is usually used on Rating; review its use on Patient, Person, Person.",
          {"Rating"}}},
        {"http vocabulary and compact names",
         R"({"@context": {"@vocab": "http://schema.org/", "s": "https://schema.org/"}, "@type": "s:Persn"})",
         {"schema.vocabulary.unknown-type",
          Severity::warning,
          "n1",
          "/@type",
          "Persn",
          "Persn is not a known Schema.org type in vocabulary 30.0.",
          {}}},
        {"absolute property name",
         R"({"@type": "https://schema.org/Person", "http://schema.org/nmae": "Ada"})",
         {"schema.vocabulary.unknown-property",
          Severity::warning,
          "n1",
          "/http:~1~1schema.org~1nmae",
          "nmae",
          "nmae is not a known Schema.org property in vocabulary 30.0.",
          {}}},
        {"pointer escapes",
         R"({"@context": {"a~b/c": "https://schema.org/nmae"}, "a~b/c": 1})",
         {"schema.vocabulary.unknown-property",
          Severity::warning,
          "n1",
          "/a~0b~1c",
          "nmae",
          "nmae is not a known Schema.org property in vocabulary 30.0.",
          {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = validate(c.json);
        // Fatal on purpose: with an empty list the next line would read past the end.
        ASSERT_EQ(report.issues.size(), 1u) << describe(report);
        EXPECT_EQ(report.issues[0], c.issue) << describe(report);
        EXPECT_EQ(report.status, Status::issuesFound);
        EXPECT_EQ(report.limitations, withClosingSentences({}));
    }
}

// A property outside its usual domains gives an advisory only when the node's classes are all
// known and none of them is exempt. These cases each lift that advisory for one reason.
TEST(SchemaVocabularyValidator, DomainAdvisoryExemptions) {
    const char* cases[] = {
        // Role and its subclasses may carry the properties of the relationship they stand for.
        R"({"@context": "https://schema.org", "@type": "OrganizationRole", "price": 1})",
        R"({"@context": "https://schema.org", "@type": "Role", "worstRating": 1})",
        R"({"@context": "https://schema.org", "@type": ["Person", "PerformanceRole"], "price": 1})",
        // A type that is not a known class leaves the node's nature open.
        R"({"@context": "https://schema.org", "@type": ["Person", "https://example.com/Thing"], "price": 1})",
        R"({"@context": "https://schema.org", "@type": ["Person", "Persn"], "price": 1})",
        // The domain is an ancestor.
        R"({"@context": "https://schema.org", "@type": "Patient", "birthDate": "1990"})",
        // No classes at all.
        R"({"@context": "https://schema.org", "price": 1})",
    };
    for (const char* json : cases) {
        auto report = validate(json);
        // Only the domain code is ruled out, not issues in general: the node typed Persn, for one,
        // still has its unknown type to report.
        for (const auto& issue : report.issues) {
            EXPECT_NE(issue.code, "schema.vocabulary.unexpected-domain") << json << describe(report);
        }
    }
}

TEST(SchemaVocabularyValidator, JSONLDShapeErrors) {
    // An id joins block, pointer, code and term with colons, and missing parts stay empty. For a
    // bad root the pointer and the term are both empty, which gives
    // "n1::schema.jsonld.invalid-root:".
    struct Case {
        std::string name;
        std::string json;
        Texts ids;  // of every issue, in report order
        std::string firstMessage;
    };
    // A shape error does not stop the rest from being checked: for ["Persn", 5] the bad list is
    // reported once and Persn is still looked up. The pointer names the member, not the position
    // in its list, so two equal unknown types give two issues with the same id. For an aliased
    // keyword the pointer has the alias, "/type", and the term has the keyword, "@type".
    const Case cases[] = {
        {"string root",
         R"("Person")",
         {"n1::schema.jsonld.invalid-root:"},
         "A JSON-LD document must be an object or an array of node objects."},
        {"number root",
         "5",
         {"n1::schema.jsonld.invalid-root:"},
         "A JSON-LD document must be an object or an array of node objects."},
        {"root array with a number",
         R"([{"@context": "https://schema.org", "@type": "Person"}, 5])",
         {"n1:/1:schema.jsonld.invalid-root:"},
         "A JSON-LD root array must contain node objects."},
        {"graph that is a string",
         R"({"@context": "https://schema.org", "@graph": "x"})",
         {"n1:/@graph:schema.jsonld.invalid-graph:@graph"},
         "@graph must contain node objects."},
        {"included that is null",
         R"({"@context": "https://schema.org", "@included": null})",
         {"n1:/@included:schema.jsonld.invalid-graph:@included"},
         "@included must contain node objects."},
        {"graph array with a string",
         R"({"@context": "https://schema.org", "@graph": [{"@type": "Person"}, "x"]})",
         {"n1:/@graph/1:schema.jsonld.invalid-root:"},
         "A JSON-LD root array must contain node objects."},
        {"type with a number",
         R"({"@context": "https://schema.org", "@type": ["Persn", 5]})",
         {"n1:/@type:schema.jsonld.invalid-type:@type", "n1:/@type:schema.vocabulary.unknown-type:Persn"},
         "@type must be a string or an array of strings."},
        {"aliased type that is an object",
         R"({"@context": "https://schema.org", "type": {}})",
         {"n1:/type:schema.jsonld.invalid-type:@type"},
         "@type must be a string or an array of strings."},
        {"id that is a number",
         R"({"@context": "https://schema.org", "@type": "Person", "@id": 5})",
         {"n1:/@id:schema.jsonld.invalid-id:@id"},
         "@id must be a string."},
        {"value that is an object",
         R"({"@context": "https://schema.org", "name": {"@value": {"a": 1}}})",
         {"n1:/name/@value:schema.jsonld.invalid-value:@value"},
         "@value must be a scalar unless @type is @json."},
        {"same unknown type twice",
         R"({"@context": "https://schema.org", "@type": ["Persn", "Persn"]})",
         {"n1:/@type:schema.vocabulary.unknown-type:Persn", "n1:/@type:schema.vocabulary.unknown-type:Persn"},
         "Persn is not a known Schema.org type in vocabulary 30.0."},
    };
    // Ids are compared for the whole list, but the message only for the first issue, which is why
    // the emptiness check comes before the index.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = validate(c.json);
        Texts ids;
        for (const auto& issue : report.issues) ids.push_back(issue.id());
        EXPECT_EQ(ids, c.ids) << describe(report);
        ASSERT_FALSE(report.issues.empty());
        EXPECT_EQ(report.issues[0].message, c.firstMessage);
        EXPECT_EQ(report.status, Status::issuesFound);
    }

    // A JSON literal may hold anything; its members are not looked at.
    auto literal = validate(R"({"@context": "https://schema.org", "@type": "Person",
                                "name": {"@value": {"@type": "Persn"}, "@type": "@json"}})");
    // Without "@type": "@json" the same object value would be an invalid-value error, as in the
    // case above, and Persn inside it must not be reported either.
    EXPECT_EQ(literal.status, Status::noIssuesFound) << describe(literal);
}

// Follows the walk into a property value, a "@graph" and a "@list", and checks that wrappers are
// not taken for entities.
TEST(SchemaVocabularyValidator, CountsEntitiesAndTermsThroughNestingAndGraphs) {
    auto report = validate(R"({
        "@context": "https://schema.org",
        "@graph": [
            {"@type": "Product", "name": "Lamp", "offers": {"@type": "Offer", "price": "5", "priceCurrency": "EUR"}},
            {"@type": "Organization", "name": {"@value": "Acme", "@language": "en"}},
            {"@list": [{"@type": "Person"}]}
        ]})");
    EXPECT_EQ(report.status, Status::noIssuesFound) << describe(report);
    // The outer object with its "@graph", the "@value" object and the "@list" object add nothing
    // to this count.
    EXPECT_EQ(report.checkedEntityCount, 4);  // Product, Offer, Organization, Person
    // Product, name, offers, Offer, price and priceCurrency make six, Organization and its name
    // eight, and Person nine. A name is counted again at each place it is used, and "@value" and
    // "@language" are not counted.
    EXPECT_EQ(report.checkedTermCount, 9);
}

// A foreign property is not looked up itself, but the walk goes on into its value, where
// Schema.org names may stand again.
TEST(SchemaVocabularyValidator, NamesOutsideTheNamespaceAreNotCheckedButTheirValuesAre) {
    auto report = validate(R"({"@context": "https://schema.org", "@type": "Person",
                               "https://example.com/p": {"@type": "Persn"},
                               "ex:q": {"@type": "Persn"},
                               "@id": "https://example.com/ada"})");
    // Person and the two Persn types; the two foreign property names are left out of the count.
    EXPECT_EQ(report.checkedTermCount, 3);
    Texts ids;
    for (const auto& issue : report.issues) ids.push_back(issue.id());
    // Sorted by id, so "/ex:q" precedes "/https:" although it comes second in the text.
    EXPECT_EQ(ids, (Texts{"n1:/ex:q/@type:schema.vocabulary.unknown-type:Persn",
                          "n1:/https:~1~1example.com~1p/@type:schema.vocabulary.unknown-type:Persn"}));

    // Without any context nothing expands, so nothing is checked.
    auto bare = validate(R"({"@type": "Person", "name": "Ada"})");
    // Nothing was left out for a limit or an unexpanded feature, so a count of zero means
    // notChecked here and not partial.
    EXPECT_EQ(bare.status, Status::notChecked);
    EXPECT_EQ(bare.checkedTermCount, 0);
    EXPECT_EQ(bare.checkedEntityCount, 0);
}

// The inner "@vocab" moves Persn and nmae into another namespace, so neither is reported. The
// sibling worksFor must be read with the outer context again; if the inner one leaked out, the
// misspelt Organizaton would go unnoticed.
TEST(SchemaVocabularyValidator, ContextsApplyToTheirNodeAndBelowOnly) {
    auto report = validate(R"({"@context": "https://schema.org", "@type": "Person",
        "knows": {"@context": {"@vocab": "https://example.com/v/"}, "@type": "Persn", "nmae": 1},
        "worksFor": {"@type": "Organizaton"}})");
    Texts ids;
    for (const auto& issue : report.issues) ids.push_back(issue.id());
    EXPECT_EQ(ids, Texts{"n1:/worksFor/@type:schema.vocabulary.unknown-type:Organizaton"}) << describe(report);
}

// What the validator cannot expand is skipped and named in a limitation, so that the report
// neither raises doubtful issues nor passes the data as fully checked.
TEST(SchemaVocabularyValidator, SkippedValuesAndUnexpandedFeaturesAreLimitations) {
    struct Case {
        std::string name;
        std::string json;
        std::int64_t checkedTerms;
        Texts limitations;
    };
    // The counts show how much is skipped. A map container loses only its values: Person and
    // label, which stands for name, still count, giving 2. A type-scoped context or a second name
    // for "@type" drops the whole node, giving 0. After an external context even "schema:name"
    // stays unchecked, since that context was not fetched and could define the prefix.
    const Case cases[] = {
        {"map container",
         R"({"@context": ["https://schema.org", {"label": {"@id": "schema:name", "@container": "@language"}}],
            "@type": "Person", "label": {"en": {"@type": "Persn"}}})",
         2,
         {"Map container for label is not expanded; its values were skipped."}},
        {"type-scoped context",
         R"({"@context": ["https://schema.org", {"Event": {"@context": {}}}],
            "@type": "Event", "nmae": 1})",
         0,
         {"Scoped, reverse, or nested term definition Event is not expanded; affected terms were skipped.",
          "Type-scoped context at n1 was not expanded; the affected node was skipped."}},
        {"two names for @type",
         R"({"@context": "https://schema.org", "@type": "Person", "type": "Person"})",
         0,
         {"Multiple aliases for @type at n1 were not expanded."}},
        {"reverse and nest",
         R"({"@context": "https://schema.org", "@type": "Person",
            "knows": {"@reverse": {"a": 1}, "@nest": {"b": 2}}})",
         2,
         {"@nest at n1/knows/@nest is not expanded; its contents were skipped.",
          "@reverse at n1/knows/@reverse is not expanded; its contents were skipped."}},
        {"other keywords",
         R"({"@context": ["https://schema.org", {"v": "@vocab"}], "@type": "Person", "v": 1, "@foo": 2})",
         1,
         {"JSON-LD keyword @foo at n1/@foo is not supported; its contents were skipped.",
          "JSON-LD keyword @vocab at n1/v is not supported; its contents were skipped."}},
        {"external context",
         R"({"@context": "https://example.com/ctx.jsonld", "@type": "Person", "schema:name": 1})",
         0,
         {"External JSON-LD context https://example.com/ctx.jsonld was not fetched; terms depending on it were "
          "skipped."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = validate(c.json);
        // Partial holds even where no term was checked at all, because a limitation was recorded.
        EXPECT_EQ(report.status, Status::partial) << describe(report);
        EXPECT_TRUE(report.issues.empty()) << describe(report);
        EXPECT_EQ(report.checkedTermCount, c.checkedTerms);
        EXPECT_EQ(report.limitations, withClosingSentences(c.limitations));
    }
}

// A term is never refused for its own length: a long name is checked, counted and reported like a short one.
// Only a context that would add more than the length bound to a term leaves it unchecked, and says where.
TEST(SchemaVocabularyValidator, LongTermsAreCheckedAndOverlongExpansionsAreLimitations) {
    // Three times the bound, and still looked up, since the bound applies to what a context adds
    // and not to the name as written.
    const std::string longName(3 * SchemaContext::kMaximumIRILength, 'n');
    auto checked = validate(R"({"@context": "https://schema.org", "@type": ")" + longName + R"(", ")" + longName +
                            R"(": 1})");
    EXPECT_EQ(checked.status, Status::issuesFound) << describe(checked);
    // One use as the type and one as a property.
    EXPECT_EQ(checked.checkedTermCount, 2);
    ASSERT_EQ(checked.issues.size(), 2u);
    for (const auto& issue : checked.issues) EXPECT_EQ(issue.term, longName);

    const std::string longIRI = "https://l.example/" + std::string(SchemaContext::kMaximumIRILength - 19, 'a') + "/";
    struct Case {
        std::string name;
        std::string context;
        Texts limitations;
    };
    // In the first case "m" leads through "l" to the long IRI plus "bbbb/", 5 characters over the
    // bound, while "name" has no vocabulary to expand with and is not mentioned. In the second
    // case the vocabulary is 3 characters over, and "m:x" goes unmentioned because a name with a
    // colon is not joined to "@vocab".
    const Case cases[] = {
        // "m" is bound before "l" exists, so its IRI is only followed through "l" when a term is expanded.
        {"prefix chain", R"([{"m": "l:bbbb/"}, {"l": ")" + longIRI + R"("}])",
         {"Term at n1/m:x expands beyond the supported IRI length; it was not checked."}},
        {"long vocabulary", R"({"@vocab": ")" + longIRI + R"(vv/"})",
         {"Term at n1/name expands beyond the supported IRI length; it was not checked."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = validate(R"({"@context": )" + c.context + R"(, "m:x": 1, "name": 2})");
        EXPECT_EQ(report.status, Status::partial) << describe(report);
        EXPECT_EQ(report.limitations, withClosingSentences(c.limitations));
    }
}

// Invalid JSON is an issue, because the data is at fault. A block that was not parsed is a
// limitation, because nothing is known about it.
TEST(SchemaVocabularyValidator, BlocksOfEverySyntax) {
    StructuredDataBlock invalid{"n2", "{", {StructuredDataBlock::Syntax::Invalid{"Unexpected end."}}, {}};
    StructuredDataBlock unparsed{"n3", "{}", {StructuredDataBlock::Syntax::NotChecked{}}, {}};

    auto onlyInvalid = validate(std::vector<StructuredDataBlock>{invalid});
    EXPECT_EQ(onlyInvalid.status, Status::issuesFound);
    ASSERT_EQ(onlyInvalid.issues.size(), 1u);
    // The empty pointer means the block as a whole, and there is no term to name, so that field is
    // nullopt.
    EXPECT_EQ(onlyInvalid.issues[0],
              (SchemaValidationIssue{"schema.jsonld.invalid-json",
                                     Severity::error,
                                     "n2",
                                     "",
                                     std::nullopt,
                                     "This block is not valid JSON; its vocabulary could not be checked.",
                                     {}}));

    auto onlyUnparsed = validate(std::vector<StructuredDataBlock>{unparsed});
    EXPECT_EQ(onlyUnparsed.status, Status::partial);
    EXPECT_TRUE(onlyUnparsed.issues.empty());
    EXPECT_EQ(onlyUnparsed.limitations,
              withClosingSentences({"Block n3 has not been parsed; its vocabulary could not be checked."}));

    auto none = validate(std::vector<StructuredDataBlock>{});
    // With no blocks nothing was left out, hence notChecked and just the closing sentences.
    EXPECT_EQ(none.status, Status::notChecked);
    EXPECT_EQ(none.checkedTermCount, 0);
    EXPECT_TRUE(none.issues.empty());
    EXPECT_EQ(none.limitations, withClosingSentences({}));

    // Issues of all blocks together, sorted by id.
    auto all = validate({block("n9", R"({"@context": "https://schema.org", "@type": "Persn"})"), invalid,
                         block("n10", R"({"@context": "https://schema.org", "nmae": 1})")});
    Texts ids;
    for (const auto& issue : all.issues) ids.push_back(issue.id());
    // The ids are compared as text, so "n10" comes before "n2" and "n9", whatever the order of the
    // blocks.
    EXPECT_EQ(ids, (Texts{"n10:/nmae:schema.vocabulary.unknown-property:nmae",
                          "n2::schema.jsonld.invalid-json:", "n9:/@type:schema.vocabulary.unknown-type:Persn"}));
}

// Limits are given as nodes, depth and issues, in that order. The third is varied here against a
// type list that yields three issues.
TEST(SchemaVocabularyValidator, IssueBudget) {
    const std::string json = R"({"@context": "https://schema.org", "@type": ["Persn", "Persn", "Persn"]})";
    auto none = validate(json, {50000, 64, 0});
    EXPECT_EQ(none.status, Status::partial);
    EXPECT_TRUE(none.issues.empty());
    // A full issue list does not stop the walk: the three types are still counted, only their
    // issues are dropped.
    EXPECT_EQ(none.checkedTermCount, 3);
    EXPECT_EQ(none.limitations, withClosingSentences({kIssueBudget}));

    auto two = validate(json, {50000, 64, 2});
    EXPECT_EQ(two.issues.size(), 2u);
    // Partial outranks issuesFound: two issues were kept, but a third was refused.
    EXPECT_EQ(two.status, Status::partial);

    auto three = validate(json, {50000, 64, 3});
    EXPECT_EQ(three.issues.size(), 3u);
    // The third issue just fits, and as none was refused the budget counts as not reached.
    EXPECT_EQ(three.status, Status::issuesFound);
}

// Objects, arrays and scalar member values each take one node from a budget shared by the whole
// call.
TEST(SchemaVocabularyValidator, NodeBudget) {
    // The object itself is the one node allowed: its types and "@id" are checked, then the budget is reached
    // at its first member.
    auto one = validate(R"({"@type": "https://schema.org/Persn", "@id": 5,
                            "https://schema.org/knows": {"@type": "https://schema.org/Persn"}})",
                        {1, 64, 200});
    EXPECT_EQ(one.status, Status::partial);
    Texts ids;
    for (const auto& issue : one.issues) ids.push_back(issue.id());
    EXPECT_EQ(ids, (Texts{"n1:/@id:schema.jsonld.invalid-id:@id", "n1:/@type:schema.vocabulary.unknown-type:Persn"}));
    EXPECT_EQ(one.limitations, withClosingSentences({kNodeBudget}));
    // Only the type was counted. The property "knows" was not, because the budget is tested before
    // a member's name is looked up.
    EXPECT_EQ(one.checkedTermCount, 1);

    // Counted over all blocks: the second block finds the budget spent.
    auto shared = validate({block("n1", R"({"@context": "https://schema.org", "@type": "Person", "name": "Ada"})"),
                            block("n2", R"({"@context": "https://schema.org", "@type": "Persn"})")},
                           {2, 64, 200});
    EXPECT_EQ(shared.status, Status::partial);
    EXPECT_TRUE(shared.issues.empty());
    EXPECT_EQ(shared.limitations, withClosingSentences({kNodeBudget}));
    // Person and name in the first block. Its object and the value "Ada" use up both nodes, so the
    // misspelt type in the second block is not reached.
    EXPECT_EQ(shared.checkedTermCount, 2);

    // An array stops at the element where the budget runs out.
    auto array =
        validate(R"([{"@type": "https://schema.org/Persn"}, {"@type": "https://schema.org/Persn"}])", {2, 64, 200});
    // The array takes the first node and its first element the second, so just one of the two
    // wrong types is reported.
    EXPECT_EQ(array.issues.size(), 1u);
    EXPECT_EQ(array.limitations, withClosingSentences({kNodeBudget}));
}

// The root stands at depth 0 and each "knows" one deeper. The default limit of 64 is tried just
// below, at and just above the edge.
TEST(SchemaVocabularyValidator, DepthBudget) {
    // Opens one object per level, puts the misspelt property in the innermost, then closes them
    // all. For one level this gives a Person whose "knows" holds a Person with "nmae".
    auto nested = [](int levels) {
        std::string json = R"({"@context": "https://schema.org", "@type": "Person")";
        for (int i = 0; i < levels; ++i) json += R"(, "knows": {"@type": "Person")";
        json += R"(, "nmae": 1)";
        for (int i = 0; i < levels; ++i) json += "}";
        return json + "}";
    };
    // The innermost node stands at depth `levels` and names "nmae", whose value stands one level deeper.
    auto within = validate(nested(63));
    // The innermost node is at depth 63 and the value of "nmae" at 64, which is still allowed.
    EXPECT_EQ(within.status, Status::issuesFound) << describe(within);
    EXPECT_EQ(within.issues.size(), 1u);

    auto atLimit = validate(nested(64));
    EXPECT_EQ(atLimit.status, Status::partial);
    // The value at depth 65 is refused, but its property name was looked up first, so the
    // misspelling is still reported. This differs from the node budget, which stops before the
    // name.
    EXPECT_EQ(atLimit.issues.size(), 1u);
    EXPECT_EQ(atLimit.limitations, withClosingSentences({kDepthBudget}));

    auto beyond = validate(nested(65));
    EXPECT_EQ(beyond.status, Status::partial);
    // The innermost node itself is at depth 65 and is not entered, so "nmae" is not seen.
    EXPECT_TRUE(beyond.issues.empty());
    EXPECT_EQ(beyond.limitations, withClosingSentences({kDepthBudget}));

    // Siblings of a value beyond the budget are still checked.
    auto siblings = validate(R"({"@context": "https://schema.org", "@type": "Person",
                                 "knows": {"@type": "Person", "knows": {"@type": "Persn"}}, "nmae": 1})",
                             {50000, 1, 200});
    Texts ids;
    for (const auto& issue : siblings.issues) ids.push_back(issue.id());
    // With a limit of 1 the inner "knows" value, at depth 2, is refused together with its Persn,
    // while "nmae" on the root has its value at depth 1.
    EXPECT_EQ(ids, Texts{"n1:/nmae:schema.vocabulary.unknown-property:nmae"});
    EXPECT_EQ(siblings.limitations, withClosingSentences({kDepthBudget}));
}

// A context that does not fit is given up as a whole. Using just the part read so far could expand
// names wrongly.
TEST(SchemaVocabularyValidator, ContextTooLargeForTheBudgetIsDropped) {
    std::string context = R"({"@vocab": "https://schema.org/")";
    // With "@vocab" these make 21 members, and the context object itself is the 22nd value.
    for (int i = 0; i < 20; ++i) context += ", \"t" + std::to_string(i) + "\": \"https://schema.org/name\"";
    context += "}";
    const std::string json = R"({"@context": )" + context + R"(, "@type": "Persn", "t0": 1})";

    // The node takes 1 of 23 and leaves 22, just enough for the context. That t0 is counted beside
    // Persn shows that reading the context is measured against the nodes left but does not use
    // them up.
    auto fits = validate(json, {23, 64, 200});  // the node itself, and 22 values of its context
    EXPECT_EQ(fits.checkedTermCount, 2) << describe(fits);

    // One less leaves 21 for 22 values. Without the context neither Persn nor t0 expands, so there
    // is no term to count and no issue.
    auto tooLarge = validate(json, {22, 64, 200});
    EXPECT_EQ(tooLarge.checkedTermCount, 0);
    EXPECT_TRUE(tooLarge.issues.empty());
    EXPECT_EQ(tooLarge.status, Status::partial);
    EXPECT_EQ(tooLarge.limitations,
              withClosingSentences({"Context traversal budget reached; dependent terms were skipped."}));

    // The depth left counts as well: the context's values stand one level below its top.
    auto tooDeep =
        validate(R"({"knows": {"@context": {"@vocab": "https://schema.org/"}, "@type": "Persn"}})", {50000, 1, 200});
    // The node holding the context already stands at depth 1, the limit, so no level is left for
    // the context's values.
    EXPECT_EQ(tooDeep.checkedTermCount, 0);
    EXPECT_EQ(tooDeep.limitations,
              withClosingSentences({"Context traversal budget reached; dependent terms were skipped."}));
}

// Guards the size of the report: 100 sentences that each repeat a key of 100000 bytes would come
// to about 10 million bytes.
TEST(SchemaVocabularyValidator, LimitationTextIsBounded) {
    // Every keyword member repeats the long pointer of its node; the sentences stop being kept at the bound.
    const std::string longKey(100000, 'k');
    std::string inner = "{";
    // Writes the members "@k0" to "@k99". None is a known keyword, so each asks for a limitation
    // sentence of its own.
    for (int i = 0; i < 100; ++i) inner += (i ? ", " : "") + std::string("\"@k") + std::to_string(i) + "\": 1";
    inner += "}";
    auto report = validate(R"({"@context": "https://schema.org", ")" + longKey + R"(": )" + inner + "}");
    EXPECT_EQ(report.status, Status::partial);
    std::size_t bytes = 0;
    for (const auto& limitation : report.limitations) bytes += limitation.size();
    // The 1000 bytes of slack leave room for the closing sentences and the one saying that the
    // text budget was reached.
    EXPECT_LE(bytes, SchemaVocabularyValidator::kMaximumLimitationBytes + 1000);
    // The two counts show that the list was cut short part of the way: some long sentences were
    // kept, but not one for each of the 100 members.
    EXPECT_GT(report.limitations.size(), 5u);
    EXPECT_LT(report.limitations.size(), 100u);
    EXPECT_NE(std::find(report.limitations.begin(), report.limitations.end(),
                        "Limitation text budget reached; further limitations were not recorded."),
              report.limitations.end());

    // Below the bound nothing is left out, and nothing says so.
    auto small = validate(R"({"@context": "https://schema.org", "k": )" + inner + "}");
    // The same 100 members under the short key "k" give short sentences, which stay below the
    // bound.
    for (const auto& limitation : small.limitations) EXPECT_EQ(limitation.find("Limitation text budget"), std::string::npos);
}

// Repeats one validation on eight threads at once, which share the blocks and the vocabulary, and
// expects the same report as a single run.
TEST(SchemaVocabularyValidator, ConcurrentValidationsAgree) {
    const std::vector<StructuredDataBlock> blocks = {
        block("n1", R"({"@context": ["https://schema.org", {"p": {"@id": "schema:price", "@container": "@index"}}],
                        "@type": ["Person", "Persn"], "p": {"a": 1}, "actors": {"@type": "Movie", "price": 1}})"),
        block("n2", R"([{"@context": "https://schema.org", "@type": "Person", "price": 2}, 7])"),
    };
    const auto expected = validate(blocks);
    // Sized before the threads start, so the references they hold stay valid and each thread
    // writes to its own element.
    std::vector<SchemaValidationReport> reports(8);
    std::vector<std::thread> threads;
    for (auto& report : reports) threads.emplace_back([&blocks, &report] { report = validate(blocks); });
    // Joining first makes the finished reports visible to this thread and safe to compare.
    for (auto& thread : threads) thread.join();
    for (const auto& report : reports) EXPECT_EQ(report, expected);
    // The "@index" map under "p" is skipped, which makes the status partial.
    EXPECT_EQ(expected.status, Status::partial);
    // Persn, the superseded actors, price on Movie, price on Person in the second block, and the 7
    // in its root array. The property "p" on the first node gives no domain advisory, because one
    // of that node's types is unknown.
    EXPECT_EQ(expected.issues.size(), 5u) << describe(expected);
}

// Passes a null vocabulary directly, so the result does not depend on which files are installed.
TEST(SchemaVocabularyValidator, UnavailableVocabularyChecksNothing) {
    auto report =
        SchemaVocabularyValidator::validate({block("n1", R"({"@context": "https://schema.org", "@type": "Persn"})")},
                                            std::nullopt, SchemaValidationLimits::standard, nullptr);
    // The version is still given, but both counts are zero, Persn is not reported, and one
    // sentence replaces the usual closing pair, since no check took place that they could qualify.
    EXPECT_EQ(report,
              (SchemaValidationReport{
                  "30.0",
                  Status::notChecked,
                  0,
                  0,
                  {},
                  {"The bundled Schema.org vocabulary is unavailable; vocabulary checks were not performed."}}));
}

}  // namespace SchemaVocabularyValidatorTests

}  // namespace quiverbed
