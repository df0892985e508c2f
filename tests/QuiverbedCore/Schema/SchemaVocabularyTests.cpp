/*
 * Exercises the reading of a Schema.org JSON-LD release into terms, the loading of the shipped
 * release as one shared vocabulary, and the search for its file on disk. The parsing tests build
 * small releases as text, so that a rule shows on a handful of nodes, while another test loads the
 * real file and looks up known terms in it. The last test changes an environment variable, which
 * belongs to the whole process, so a guard object puts the old value back before the test goes on.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "QuiverbedCore/Schema/SchemaVocabulary.h"

namespace quiverbed {

namespace SchemaVocabularyTests {

using Names = std::vector<std::string>;
using NameSet = std::set<std::string>;

// A release holding the nodes given plus the two terms every usable release has.
std::string release(const std::string& nodes) {
    // The graph array is left open here so that further nodes can follow. Person must stay a class
    // and name a property, since a graph lacking either gives no vocabulary.
    std::string text = R"({"@context": {"schema": "https://schema.org/"}, "@graph": [
        {"@id": "schema:Person", "@type": "rdfs:Class"},
        {"@id": "schema:name", "@type": "rdf:Property"})";
    // The comma comes only with extra nodes: after the last element it would make the text invalid
    // JSON.
    if (!nodes.empty()) text += ", " + nodes;
    return text + "]}";
}

TEST(SchemaVocabulary, ReadsTheTermsOfARelease) {
    auto vocabulary = SchemaVocabulary::fromJSONLD(release(R"(
        {"@id": "schema:Patient", "@type": "rdfs:Class",
         "rdfs:subClassOf": [{"@id": "schema:Person"}, {"@id": "schema:MedicalAudience"}, {"@id": "foaf:Agent"}]},
        {"@id": "schema:old", "@type": "rdf:Property", "schema:supersededBy": {"@id": "schema:new"}},
        {"@id": "schema:older", "@type": "rdf:Property",
         "schema:supersededBy": [{"@id": "schema:newest"}, {"@id": "schema:Newer"}, [{"@id": "schema:alsoNew"}]]},
        {"@id": "schema:both", "@type": ["rdfs:Class", "rdf:Property"]},
        {"@id": "schema:mixed", "@type": ["rdfs:Class", 5]},
        {"@id": "schema:RedType", "@type": "schema:Color"},
        {"@id": "schema:retired", "@type": "rdf:Property",
         "schema:isPartOf": {"@id": "https://attic.schema.org"}, "schema:domainIncludes": {"@id": "schema:Thing"}},
        {"@id": "schema:pending", "@type": "rdf:Property", "schema:isPartOf": {"@id": "https://pending.schema.org"},
         "schema:domainIncludes": [{"@id": "schema:Thing"}, {"@id": "schema:Person"}, {"@id": "schema:Thing"}, 7, {"id": "x"}]},
        {"@id": "schema:twice", "@type": "rdfs:Class"},
        {"@id": "schema:twice", "@type": "rdf:Property"},
        {"@id": "rdfs:label", "@type": "rdf:Property"},
        {"@id": 5},
        {}
    )"));
    ASSERT_TRUE(vocabulary.has_value());
    const auto& terms = vocabulary->terms;

    const auto* patient = vocabulary->term("Patient");
    ASSERT_NE(patient, nullptr);
    EXPECT_TRUE(patient->isClass);
    EXPECT_FALSE(patient->isProperty);
    // The "schema:" prefix is cut off, while a foreign prefix such as "foaf:" stays part of the
    // name.
    EXPECT_EQ(patient->parents, (NameSet{"MedicalAudience", "Person", "foaf:Agent"}));

    EXPECT_EQ(vocabulary->term("old")->supersededBy, Names{"new"});
    // Nested arrays are flattened and the names sorted by byte, so upper case comes first: newest,
    // Newer, [alsoNew] becomes Newer, alsoNew, newest.
    EXPECT_EQ(vocabulary->term("older")->supersededBy, (Names{"Newer", "alsoNew", "newest"}));

    EXPECT_TRUE(vocabulary->isClass("both"));
    EXPECT_TRUE(vocabulary->isProperty("both"));
    // One member of "@type" that is not a string spoils the whole list: ["rdfs:Class", 5] counts
    // as no type, yet the node is still kept as a term.
    EXPECT_FALSE(vocabulary->isClass("mixed"));
    EXPECT_FALSE(vocabulary->isProperty("mixed"));
    ASSERT_TRUE(terms.contains("RedType"));  // neither a class nor a property, but a term
    EXPECT_FALSE(vocabulary->isClass("RedType"));

    EXPECT_TRUE(vocabulary->term("retired")->attic);
    EXPECT_FALSE(vocabulary->term("pending")->attic);
    // The repeated Thing collapses in the set, and the number 7 and the object without "@id" are
    // passed over.
    EXPECT_EQ(vocabulary->term("pending")->domains, (NameSet{"Person", "Thing"}));

    EXPECT_FALSE(vocabulary->isClass("twice"));  // the later node wins
    EXPECT_TRUE(vocabulary->isProperty("twice"));

    EXPECT_FALSE(terms.contains("rdfs:label"));
    EXPECT_FALSE(terms.contains("label"));
    EXPECT_EQ(vocabulary->term("person"), nullptr);  // case-sensitive
    // Two terms come from release() and nine from the nodes above; "twice" counts once, and the
    // rdfs: node, the numeric id and the empty object add nothing.
    EXPECT_EQ(terms.size(), 11u);
}

TEST(SchemaVocabulary, UnusableFilesGiveNoVocabulary) {
    // The cases run from text that does not parse, through a wrong root or "@graph", to graphs
    // without Person as a class or name as a property. A bare 5 among the nodes rejects the whole
    // release, whereas the test above shows an object without a usable "@id" merely being skipped.
    const std::string cases[] = {
        "",
        "not json",
        "[]",
        R"({"@graph": {}})",
        R"({"graph": []})",
        R"({"@graph": []})",
        R"({"@graph": [{"@id": "schema:Person", "@type": "rdf:Property"}, {"@id": "schema:name", "@type": "rdf:Property"}]})",
        R"({"@graph": [{"@id": "schema:Person", "@type": "rdfs:Class"}]})",
        R"({"@graph": [{"@id": "schema:Person", "@type": "rdfs:Class"}, {"@id": "schema:name", "@type": "rdf:Property"}, 5]})",
        R"({"@graph": [{"@id": "Person", "@type": "rdfs:Class"}, {"@id": "name", "@type": "rdf:Property"}]})",
    };
    for (const auto& text : cases) EXPECT_FALSE(SchemaVocabulary::fromJSONLD(text).has_value()) << text;
    // The counterpart to the cases: Person and name alone are enough.
    EXPECT_TRUE(SchemaVocabulary::fromJSONLD(release("")).has_value());
}

TEST(SchemaVocabulary, TheShippedReleaseLoads) {
    const SchemaVocabulary* vocabulary = SchemaVocabulary::shared();
    ASSERT_NE(vocabulary, nullptr);
    EXPECT_EQ(SchemaVocabulary::shared(), vocabulary);
    ASSERT_TRUE(SchemaVocabulary::sharedSource().has_value());
    EXPECT_EQ(SchemaVocabulary::sharedSource()->filename(), "schemaorg-30.0.jsonld");

    EXPECT_TRUE(vocabulary->isClass("Person"));
    EXPECT_TRUE(vocabulary->isProperty("name"));
    EXPECT_EQ(vocabulary->term("name")->domains, NameSet{"Thing"});
    EXPECT_EQ(vocabulary->term("Person")->parents, NameSet{"Thing"});
    EXPECT_EQ(vocabulary->term("actors")->supersededBy, Names{"actor"});
    EXPECT_TRUE(vocabulary->term("StupidType")->attic);
    EXPECT_TRUE(vocabulary->term("stupidProperty")->attic);
    EXPECT_FALSE(vocabulary->term("Person")->attic);
    EXPECT_GT(vocabulary->terms.size(), 3000u);
}

// Sets the resources variable for the scope of one test; the shared vocabulary is not touched.
class ResourcesDirectory {
public:
    explicit ResourcesDirectory(const std::filesystem::path& directory) {
        // Copied into a string because setenv may invalidate the pointer that getenv returned. An
        // empty optional means the variable was unset, which differs from set but empty.
        if (const char* old = std::getenv(SchemaVocabulary::kResourcesDirectoryVariable)) previous_ = old;
        setenv(SchemaVocabulary::kResourcesDirectoryVariable, directory.c_str(), 1);
    }
    ~ResourcesDirectory() {
        if (previous_) {
            setenv(SchemaVocabulary::kResourcesDirectoryVariable, previous_->c_str(), 1);
        } else {
            unsetenv(SchemaVocabulary::kResourcesDirectoryVariable);
        }
    }

private:
    std::optional<std::string> previous_;
};

TEST(SchemaVocabulary, TheResourcesVariableIsTheOnlyPlaceLookedAtWhenSet) {
    namespace fs = std::filesystem;
    const fs::path directory = fs::path(::testing::TempDir()) / "schema-vocabulary-resources";
    // A file left by an earlier run would make the first lookup succeed.
    fs::remove_all(directory);
    fs::create_directories(directory);
    {
        ResourcesDirectory variable(directory);
        // The directory is still empty, and the lookup does not fall back to the copy that is
        // found further down.
        EXPECT_EQ(SchemaVocabulary::resourcePath(), std::nullopt);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the next lookup, which must see it and not repeat the earlier answer.
        std::ofstream(directory / "schemaorg-30.0.jsonld") << release("");
        EXPECT_EQ(SchemaVocabulary::resourcePath(), directory / "schemaorg-30.0.jsonld");
    }
    // Without the variable, the copy beside the executable or in the build tree is found.
    auto found = SchemaVocabulary::resourcePath();
    // The guard's scope has ended, so the variable is back to what it was before the test.
    ASSERT_TRUE(found.has_value());
    EXPECT_TRUE(fs::is_regular_file(*found));
    fs::remove_all(directory);
}

}  // namespace SchemaVocabularyTests

}  // namespace quiverbed
