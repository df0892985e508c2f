// Runs in a process of its own: the vocabulary is loaded once per process, and here it must never load.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "QuiverbedCore/JSON/JSONReader.h"
#include "QuiverbedCore/Schema/SchemaVocabularyValidator.h"

namespace quiverbed {

namespace {

// Points the library at an empty resources directory, validates twice, then puts the vocabulary
// file there and validates again, expecting the same report each time. The order carries the test:
// the first validation makes the load fail, and the copy must come after it to show that the
// failure is kept.
TEST(UnavailableSchemaVocabulary, EveryValidationReportsItAndAFileAddedLaterIsNotRead) {
    namespace fs = std::filesystem;
    const fs::path directory = fs::path(testing::TempDir()) / ("quiverbed-empty-resources-" + std::to_string(getpid()));
    // A process id can come round again, and a directory left by an earlier run could already hold
    // the vocabulary file.
    fs::remove_all(directory);
    fs::create_directories(directory);
    setenv(SchemaVocabulary::kResourcesDirectoryVariable, directory.c_str(), 1);

    const std::string json = R"({"@context": "https://schema.org", "@type": "Persn", "name": "Ada"})";
    const std::vector<StructuredDataBlock> blocks = {
        {"n1", json, {StructuredDataBlock::Syntax::Valid{*JSONReader::read(json)}}, {}},
        {"n2", "{", {StructuredDataBlock::Syntax::Invalid{"Unexpected end."}}, {}},
    };
    // Expected for two blocks and for none alike, so nothing in it may depend on the input.
    const SchemaValidationReport unavailable{
        "30.0", SchemaValidationReport::Status::notChecked,
        0,      0,
        {},     {"The bundled Schema.org vocabulary is unavailable; vocabulary checks were not performed."}};

    EXPECT_EQ(SchemaVocabularyValidator::validate(blocks, std::nullopt, SchemaValidationLimits::standard), unavailable);
    EXPECT_EQ(SchemaVocabularyValidator::validate({}, std::nullopt, SchemaValidationLimits::standard), unavailable);

    fs::copy_file(QUIVERBED_TEST_VOCABULARY_FILE, directory / SchemaVocabulary::kResourceName);
    // Shows that the file can now be found, so the unchanged report below comes from the
    // remembered failure and not from a wrong path.
    ASSERT_TRUE(SchemaVocabulary::resourcePath().has_value());
    EXPECT_EQ(SchemaVocabularyValidator::validate(blocks, std::nullopt, SchemaValidationLimits::standard), unavailable);
    EXPECT_EQ(SchemaVocabulary::shared(), nullptr);

    unsetenv(SchemaVocabulary::kResourcesDirectoryVariable);
    fs::remove_all(directory);
}

}  // namespace

}  // namespace quiverbed
