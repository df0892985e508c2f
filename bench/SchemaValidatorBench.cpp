// Cost of loading the Schema.org vocabulary and of checking ordinary and hostile JSON-LD against it.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "QuiverbedCore/JSON/JSONReader.h"
#include "QuiverbedCore/Schema/SchemaVocabularyValidator.h"

namespace SchemaValidatorBench {

using namespace quiverbed;

// Parses the text and keeps the raw text beside the parsed value, as a block whose syntax is
// valid. JSON that doesn't parse aborts the whole run, so a mistake in a fixture can't pass as a
// fast result.
StructuredDataBlock block(std::string id, const std::string& text) {
    auto value = JSONReader::read(text);
    if (!value) std::abort();
    return StructuredDataBlock{std::move(id), text, {StructuredDataBlock::Syntax::Valid{std::move(*value)}}, {}};
}

// The kernel reports a high-water mark for the whole process, which never falls. A difference
// between two readings therefore shows only growth beyond everything that ran earlier, and is 0
// when the work stays under an older peak.
double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Opening and reading the file happen inside the loop, so the time covers disk or page cache
// access as well as parsing and building the vocabulary.
void BM_LoadVocabulary(benchmark::State& state) {
    auto path = SchemaVocabulary::resourcePath();
    if (!path) {
        // The error only marks the benchmark as skipped; the return is still needed to keep the
        // missing path from being dereferenced below.
        state.SkipWithError("vocabulary file not found");
        return;
    }
    for (auto _ : state) {
        std::ifstream file(*path, std::ios::binary);
        // The extra parentheses around the first iterator stop C++ from reading this line as a
        // function declaration.
        std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        auto vocabulary = SchemaVocabulary::fromJSONLD(text);
        if (!vocabulary) std::abort();
        benchmark::DoNotOptimize(vocabulary);
    }
}
BENCHMARK(BM_LoadVocabulary)->Unit(benchmark::kMillisecond);

void BM_ValidateProductPage(benchmark::State& state) {
    const std::vector<StructuredDataBlock> blocks = {
        block("n10", R"({"@context": "https://schema.org", "@type": "Product", "name": "Desk lamp",
            "image": ["https://example.com/lamp.jpg"], "sku": "L-1", "brand": {"@type": "Brand", "name": "Acme"},
            "aggregateRating": {"@type": "AggregateRating", "ratingValue": "4.4", "reviewCount": "89"},
            "offers": {"@type": "Offer", "price": "39.90", "priceCurrency": "EUR",
                       "availability": "https://schema.org/InStock", "url": "https://example.com/lamp"}})"),
        block("n20", R"({"@context": "https://schema.org", "@type": "BreadcrumbList", "itemListElement": [
            {"@type": "ListItem", "position": 1, "name": "Home", "item": "https://example.com/"},
            {"@type": "ListItem", "position": 2, "name": "Lamps", "item": "https://example.com/lamps"}]})"),
        block("n30", R"({"@context": "https://schema.org", "@type": "Organization", "name": "Acme",
            "url": "https://example.com/", "logo": "https://example.com/logo.png",
            "sameAs": ["https://social.example/acme"]})"),
    };
    // Runs outside the timed loop, so the first iteration doesn't carry the one-time load.
    SchemaVocabularyValidator::validate(blocks, std::nullopt, SchemaValidationLimits::standard);  // loads
    for (auto _ : state) {
        auto report = SchemaVocabularyValidator::validate(blocks, std::nullopt, SchemaValidationLimits::standard);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_ValidateProductPage)->Unit(benchmark::kMicrosecond);

// A graph far larger than the node budget: the check stops at 50000 values.
void BM_ValidateGraphOverTheNodeBudget(benchmark::State& state) {
    // Node 0 becomes {"@type": "Person", "name": "P0", "knows": {"@id": "#p1"}}. Each node holds
    // two objects, so 40,000 nodes give 80,000 objects before any string is counted, well past the
    // budget.
    std::string text = R"({"@context": "https://schema.org", "@graph": [)";
    for (int i = 0; i < 40000; ++i) {
        if (i) text += ",";
        text += R"({"@type": "Person", "name": "P)" + std::to_string(i) + R"(", "knows": {"@id": "#p)" +
                std::to_string(i + 1) + R"("}})";
    }
    text += "]}";
    const std::vector<StructuredDataBlock> blocks = {block("n1", text)};
    for (auto _ : state) {
        auto report = SchemaVocabularyValidator::validate(blocks, std::nullopt, SchemaValidationLimits::standard);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_ValidateGraphOverTheNodeBudget)->Unit(benchmark::kMillisecond);

// One node whose "@type" array is 1 MiB of "Person" and which uses 200 properties outside Person's domain:
// every advisory lists all the node's classes, duplicates kept.
void BM_ValidateHostileTypeArray(benchmark::State& state) {
    const SchemaVocabulary* vocabulary = SchemaVocabulary::shared();
    if (!vocabulary) {
        state.SkipWithError("vocabulary unavailable");
        return;
    }
    std::vector<std::string> misplaced;
    for (const auto& [name, term] : vocabulary->terms) {
        // Person inherits from Thing, so a property with either domain would be in place.
        // Superseded and attic terms are left out too, which leaves current properties whose only
        // oddity is their domain.
        if (term.isProperty && !term.domains.empty() && !term.domains.contains("Person") &&
            !term.domains.contains("Thing") && term.supersededBy.empty() && !term.attic) {
            misplaced.push_back(name);
        }
    }
    // Sorting before the cut makes the choice the first 200 by name, whatever order the
    // vocabulary's terms are iterated in.
    std::sort(misplaced.begin(), misplaced.end());
    misplaced.resize(200);

    std::string text = R"({"@context": "https://schema.org", "@type": [)";
    // Measured after the opening bracket, so only the array counts towards the 1 MiB. Each entry
    // with its comma is 9 bytes, so the loop adds 116,509 of them, and the line after it adds a
    // last one without a comma.
    const std::size_t typeArrayStart = text.size();
    while (text.size() - typeArrayStart < (1u << 20)) text += R"("Person",)";
    text += R"("Person"])";
    for (const auto& name : misplaced) text += ", \"" + name + "\": 1";
    text += "}";
    const std::vector<StructuredDataBlock> blocks = {block("n1", text)};

    // Read once the input is built, so the growth reported below leaves out the cost of building
    // it.
    const double before = peakResidentMiB();
    std::size_t messageBytes = 0;
    for (auto _ : state) {
        auto report = SchemaVocabularyValidator::validate(blocks, std::nullopt, SchemaValidationLimits::standard);
        // Reset on each pass, so the counter gives the message size of one report, not the sum
        // over the iterations.
        messageBytes = 0;
        for (const auto& issue : report.issues) messageBytes += issue.message.size();
        benchmark::DoNotOptimize(report);
    }
    state.counters["issueMessageMiB"] = static_cast<double>(messageBytes) / (1 << 20);
    state.counters["peakResidentMiB"] = peakResidentMiB();
    state.counters["peakGrowthMiB"] = peakResidentMiB() - before;
}
BENCHMARK(BM_ValidateHostileTypeArray)->Unit(benchmark::kMillisecond)->Iterations(3);

// Nodes under a 1 MiB member key: every pointer below starts with it, so nothing may copy a pointer per node.
void BM_ValidateUnderALongKey(benchmark::State& state) {
    // The key alone is 1,048,576 bytes. Copying a pointer that starts with it for each of the
    // 20,000 nodes would move about 19.5 GiB. The numeric "@id" is deliberate input: JSON-LD
    // expects a string there.
    std::string text = R"({"@context": "https://schema.org", ")" + std::string(1 << 20, 'k') + R"(": [)";
    for (int i = 0; i < 20000; ++i) text += std::string(i ? "," : "") + R"({"@type": "Person", "@id": 5, "name": "x"})";
    text += "]}";
    const std::vector<StructuredDataBlock> blocks = {block("n1", text)};
    for (auto _ : state) {
        auto report = SchemaVocabularyValidator::validate(blocks, std::nullopt, SchemaValidationLimits::standard);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(BM_ValidateUnderALongKey)->Unit(benchmark::kMillisecond);

// A context that chains one long prefix into many terms, and nodes that each add a little to a large
// inherited context: both stay linear in the input.
void BM_ValidateHostileContexts(benchmark::State& state) {
    // The prefix ends in a slash, as JSON-LD asks of a simple term used as a prefix. It expands to
    // 19 + 1500 + 1 = 1520 bytes, and each "p:" below stands for that whole text, about 30 MB if
    // every one of the 20,000 terms stored its own copy.
    std::string context =
        R"({"@vocab": "https://schema.org/", "p": "https://schema.org/)" + std::string(1500, 'x') + R"(/")";
    for (int i = 0; i < 20000; ++i) context += ", \"t" + std::to_string(i) + "\": \"p:\"";
    context += "}";
    std::string text = R"({"@context": )" + context + R"(, "@graph": [)";
    for (int i = 0; i < 20000; ++i) {
        if (i) text += ",";
        // The local context adds one term that resolves through the inherited "p", while "t1"
        // comes from the outer context. Copying the inherited terms for each node would mean some
        // 400 million term copies.
        text += R"({"@context": {"a": "p:a"}, "@type": "Person", "t1": 1})";
    }
    text += "]}";
    const std::vector<StructuredDataBlock> blocks = {block("n1", text)};
    const double before = peakResidentMiB();
    for (auto _ : state) {
        auto report = SchemaVocabularyValidator::validate(blocks, std::nullopt, SchemaValidationLimits::standard);
        benchmark::DoNotOptimize(report);
    }
    state.counters["inputMiB"] = static_cast<double>(text.size()) / (1 << 20);
    state.counters["peakGrowthMiB"] = peakResidentMiB() - before;
}
BENCHMARK(BM_ValidateHostileContexts)->Unit(benchmark::kMillisecond);

}  // namespace SchemaValidatorBench
