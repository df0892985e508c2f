/*
 * Checks the reading of compiled gettext catalogs, both from bytes in memory and from files. Most
 * catalogs are built by compiledCatalog from a map of keys to translations, then looked up as they
 * are, with a count, or after being damaged. One test has the msgfmt tool compile a catalog
 * instead, so that the reader is not only held against the tests' own writer. A lookup that finds
 * nothing usable gives no value, whatever the reason, and the tests tell the reasons apart only by
 * the input they prepare.
 */
#include "Quiverleaf/Model/Localization/MessageCatalog.h"
#include "Quiverleaf/Support/MessageCatalogFiles.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

namespace quiverleaf::testing {
namespace MessageCatalogTests {

using namespace std::string_literals;

// A NUL separates singular from plural in keys and translations, and \x04 separates a context from
// its text. A hex escape swallows all hex digits after it, so a text beginning with A to F would
// need its literal split after \x04.
const std::map<std::string, std::string> kGerman = {
    {"Links", "Verweise"},
    {"Overview", "Übersicht"},
    {"Untranslated", ""},
    {"One file\0%d files"s, "Eine Datei\0%d Dateien"s},
    {"menu\x04Open"s, "Öffnen"},
};

struct LookupCase {
    const char* name;
    std::string key;
    std::optional<std::string> expected;
};

class MessageCatalogLookup : public ::testing::TestWithParam<bool> {};

// The parameter picks the byte order the catalog's words are written in; the expected results are
// the same for both.
TEST_P(MessageCatalogLookup, FindsEntriesInEitherByteOrder) {
    const std::string catalog = compiledCatalog(kGerman, GetParam());
    const LookupCase cases[] = {
        {"translated", "Links", "Verweise"},
        {"non-ASCII translation", "Overview", "Übersicht"},
        {"missing", "Images", std::nullopt},
        {"prefix of a key", "Link", std::nullopt},
        {"empty translation counts as missing", "Untranslated", std::nullopt},
        {"the header is no text", "", std::nullopt},
        {"plural entry gives its singular", "One file", "Eine Datei"},
        {"context entries need their context", "Open", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageCatalog::translation(catalog, c.key), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, MessageCatalogLookup, ::testing::Values(false, true));

// With a count, the header's rule picks the form; an entry without plural forms, or a catalog without a rule it can
// read, gives the singular, and a form the entry lacks gives nothing.
TEST(MessageCatalog, ACountPicksThePluralFormTheHeaderNames) {
    // The entries stay the same and only the header varies, so a differing result comes from the
    // plural rule alone.
    const auto catalog = [](const std::string& header) {
        return compiledCatalog({{"", header},
                                {"%lld redirects\0%lld redirects"s, "%lld Weiterleitung\0%lld Weiterleitungen"s},
                                {"Links", "Verweise"}});
    };
    const std::string german = catalog("Plural-Forms: nplurals=2; plural=(n != 1);\n");
    // The last case's rule is the constant 2, but the entry holds only forms 0 and 1. That gives
    // no value, while a missing or unreadable rule falls back to the singular.
    const struct {
        const char* name;
        std::string catalog;
        std::string key;
        std::optional<std::uint64_t> count;
        std::optional<std::string> expected;
    } cases[] = {
        {"one", german, "%lld redirects", 1, "%lld Weiterleitung"},
        {"several", german, "%lld redirects", 3, "%lld Weiterleitungen"},
        {"none", german, "%lld redirects", 0, "%lld Weiterleitungen"},
        {"without a count, the singular", german, "%lld redirects", std::nullopt, "%lld Weiterleitung"},
        {"an entry without plural forms", german, "Links", 3, "Verweise"},
        {"no rule in the header", catalog("Content-Type: text/plain\n"), "%lld redirects", 3, "%lld Weiterleitung"},
        {"a rule it cannot read", catalog("Plural-Forms: nplurals=2; plural=n ?;\n"), "%lld redirects", 3,
         "%lld Weiterleitung"},
        {"a form the entry lacks", catalog("Plural-Forms: nplurals=3; plural=2;\n"), "%lld redirects", 3,
         std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(MessageCatalog::translation(c.catalog, c.key, c.count), c.expected) << c.name;
}

TEST(MessageCatalog, MalformedBytesGiveNothing) {
    const std::string good = compiledCatalog({{"Links", "Verweise"}});
    // Overwrites one 32-bit word, least significant byte first. The damaged catalogs are what
    // their names say only if compiledCatalog writes that order when its second argument is left
    // out.
    auto withWord = [&](std::size_t offset, std::uint32_t value) {
        std::string bytes = good;
        for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xff);
        return bytes;
    };
    // The header takes 28 bytes: the magic at 0, the revision at 4 with its major part in the
    // upper half, the number of strings at 8. The cases at 28 and 32 change the length and offset
    // of the first string, which relies on the table following the header directly. A length of
    // 0xffffffff added to an offset in 32 bits would wrap to just below that offset and seem to
    // fit, so the bounds check must not wrap.
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"shorter than the header", good.substr(0, 27)},
        {"wrong magic", withWord(0, 0x12345678)},
        {"unknown major revision", withWord(4, 2u << 16)},
        {"tables past the end", withWord(8, 1000)},
        {"string past the end", withWord(28 + 4, 10000)},
        {"string length past the end", withWord(28, 0xffffffff)},
        {"truncated strings", good.substr(0, good.size() - 12)},
    };
    for (const auto& [name, bytes] : cases) EXPECT_EQ(MessageCatalog::translation(bytes, "Links"), std::nullopt) << name;
}

// GoogleTest makes a new fixture object for each test, so each one starts with its own temporary
// folder.
class MessageCatalogFile : public ::testing::Test {
protected:
    std::filesystem::path file(const std::string& name) { return locales.bundle().localeFolder / name; }
    TemporaryLocaleFolder locales;
};

TEST_F(MessageCatalogFile, ReadsUpToTheSizeBoundAndNothingBeyond) {
    const std::string catalog = compiledCatalog({{"Links", "Verweise"}});
    // Appends NULs up to the exact size; the catalog's offsets count from its start, so the
    // padding changes no entry. The size must not be below the catalog's own, or the unsigned
    // subtraction would wrap.
    const auto padded = [&](std::uintmax_t size) {
        const auto path = file("catalog-" + std::to_string(size) + ".mo");
        // The temporary stream closes at the end of this statement, so the whole file is written
        // before it is read.
        std::ofstream(path, std::ios::binary) << catalog << std::string(size - catalog.size(), '\0');
        return path;
    };
    EXPECT_EQ(MessageCatalog::translationFromFile(padded(MessageCatalog::kMaximumBytes), "Links"), "Verweise");
    EXPECT_EQ(MessageCatalog::translationFromFile(padded(MessageCatalog::kMaximumBytes + 1), "Links"), std::nullopt);
    EXPECT_EQ(MessageCatalog::translationFromFile(file("missing.mo"), "Links"), std::nullopt);
    EXPECT_EQ(MessageCatalog::translationFromFile(locales.bundle().localeFolder, "Links"), std::nullopt) << "a folder";
}

// The catalogs the application ships come from the gettext tools, which also write a hash table.
TEST_F(MessageCatalogFile, ReadsCatalogsCompiledByMsgfmt) {
    if (std::system("command -v msgfmt >/dev/null 2>&1") != 0) GTEST_SKIP() << "msgfmt is not installed";
    std::ofstream(file("de.po")) << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                    "msgid \"Links\"\nmsgstr \"Verweise\"\n\n"
                                    "msgid \"What to improve\"\nmsgstr \"Was zu verbessern ist\"\n\n"
                                    "msgid \"Schema\"\nmsgstr \"\"\n";
    const std::string command = "msgfmt -o '" + file("de.mo").string() + "' '" + file("de.po").string() + "'";
    // An assertion that ends the test, since without the compiled file the lookups below would say
    // nothing about the reader.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(MessageCatalog::translationFromFile(file("de.mo"), "Links"), "Verweise");
    EXPECT_EQ(MessageCatalog::translationFromFile(file("de.mo"), "What to improve"), "Was zu verbessern ist");
    // msgfmt leaves entries with an empty msgstr out of the catalog, so this text is absent there
    // rather than stored as empty.
    EXPECT_EQ(MessageCatalog::translationFromFile(file("de.mo"), "Schema"), std::nullopt);
    EXPECT_EQ(MessageCatalog::translationFromFile(file("de.mo"), "Images"), std::nullopt);
}

}  // namespace MessageCatalogTests
} // namespace quiverleaf::testing
