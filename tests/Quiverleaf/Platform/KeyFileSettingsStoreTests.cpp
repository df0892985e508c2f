#include "Quiverleaf/Platform/KeyFileSettingsStore.h"
#include "Quiverleaf/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

namespace quiverleaf {
namespace KeyFileSettingsStoreTests {

std::string contents(const std::filesystem::path& file) {
    std::ifstream stream(file);
    std::stringstream text;
    text << stream.rdbuf();
    return text.str();
}

// GTK has set the process to the user's locale; under the German run that must be German.
TEST(ProcessLocale, DecimalCommaWhenGermanIsExpected) {
    if (!std::getenv("QUIVERLEAF_EXPECT_DECIMAL_COMMA")) GTEST_SKIP() << "not the German run";
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
}

// Each test gets its own XDG_CONFIG_HOME, as a user's first start would.
class KeyFileSettingsStoreTest : public ::testing::Test {
protected:
    KeyFileSettingsStoreTest() {
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        if (previous) previous_ = previous;
        // The configuration folder itself does not exist yet on a first start.
        setenv("XDG_CONFIG_HOME", home_.c_str(), 1);
    }
    ~KeyFileSettingsStoreTest() override {
        if (previous_) setenv("XDG_CONFIG_HOME", previous_->c_str(), 1);
        else unsetenv("XDG_CONFIG_HOME");
    }

    testing::TemporaryDirectory temporary_{"quiverleaf-config"};
    std::filesystem::path home_ = temporary_.path() / "config";
    std::optional<std::string> previous_;
};

TEST_F(KeyFileSettingsStoreTest, FileLivesUnderTheConfigurationHome) {
    EXPECT_EQ(KeyFileSettingsStore::defaultFile(), home_ / "quiverleaf" / "settings.ini");
    setenv("XDG_CONFIG_HOME", "relative/folder", 1);
    EXPECT_EQ(KeyFileSettingsStore::defaultFile().filename(), "settings.ini");
    EXPECT_TRUE(KeyFileSettingsStore::defaultFile().is_absolute()) << "a relative value is ignored";
}

TEST_F(KeyFileSettingsStoreTest, FirstChangeCreatesTheFileAndANewStoreReadsItBack) {
    const auto file = KeyFileSettingsStore::defaultFile();
    {
        KeyFileSettingsStore store(file);
        EXPECT_EQ(store.string("Quiverleaf.interfaceLanguage"), std::nullopt);
        EXPECT_FALSE(std::filesystem::exists(file)) << "reading writes nothing";
        store.setString("Quiverleaf.interfaceLanguage", "en");
        store.setNumber("readerTextSize", 18.5);
        store.setString("Quiverbed.bookmarks.v1", "[{\"title\":\"a\\nb = c\",\"url\":\"https://example.com/#x\"}]\n");
    }
    ASSERT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(std::filesystem::status(file.parent_path()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    KeyFileSettingsStore reopened(file);
    EXPECT_EQ(reopened.string("Quiverleaf.interfaceLanguage"), "en");
    EXPECT_EQ(reopened.number("readerTextSize"), 18.5);
    EXPECT_EQ(reopened.string("Quiverbed.bookmarks.v1"),
              "[{\"title\":\"a\\nb = c\",\"url\":\"https://example.com/#x\"}]\n");
    EXPECT_NE(contents(file).find("readerTextSize=18.5"), std::string::npos) << contents(file);
}

TEST_F(KeyFileSettingsStoreTest, EveryWriteIsAnnouncedAndLeavesNoTemporaryFile) {
    const auto file = KeyFileSettingsStore::defaultFile();
    KeyFileSettingsStore store(file);
    std::vector<std::string> announced;
    store.signalChanged().connect([&](const std::string& key) { announced.push_back(key); });
    store.setString("Quiverleaf.interfaceLanguage", "automatic");
    store.setString("Quiverleaf.interfaceLanguage", "automatic");
    store.setBoolean("showMarkupLabels", true);
    EXPECT_EQ(announced, (std::vector<std::string>{"Quiverleaf.interfaceLanguage", "Quiverleaf.interfaceLanguage",
                                                   "showMarkupLabels"}));
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path())) files.push_back(entry.path());
    EXPECT_EQ(files, std::vector<std::filesystem::path>{file});
}

TEST_F(KeyFileSettingsStoreTest, UnreadableValuesAndFilesCountAsMissing) {
    const auto file = KeyFileSettingsStore::defaultFile();
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "# kept by hand\n[Settings]\nQuiverleaf.interfaceLanguage=\xff\xfe\nreaderTextSize=1,5\n";
    KeyFileSettingsStore store(file);
    EXPECT_EQ(store.string("Quiverleaf.interfaceLanguage"), std::nullopt) << "not UTF-8";
    EXPECT_EQ(store.number("readerTextSize"), std::nullopt) << "a decimal comma is no number";
    store.setString("showMarkupLabels", "false");
    EXPECT_NE(contents(file).find("# kept by hand"), std::string::npos) << "comments survive a rewrite";

    std::ofstream(file, std::ios::trunc) << "this is not a key file\n";
    KeyFileSettingsStore garbled(file);
    EXPECT_EQ(garbled.string("showMarkupLabels"), std::nullopt);
}

TEST_F(KeyFileSettingsStoreTest, ReadersOnOtherThreadsSeeWholeValues) {
    KeyFileSettingsStore store(KeyFileSettingsStore::defaultFile());
    const std::string first(200, 'a');
    const std::string second(200, 'b');
    store.setString("Quiverleaf.interfaceLanguage", first);
    std::atomic<bool> done = false;
    std::atomic<int> torn = 0;
    std::jthread reader([&] {
        while (!done) {
            const auto value = store.string("Quiverleaf.interfaceLanguage");
            if (value != first && value != second) ++torn;
        }
    });
    for (int i = 0; i < 40; ++i) store.setString("Quiverleaf.interfaceLanguage", i % 2 ? first : second);
    done = true;
    reader.join();
    EXPECT_EQ(torn, 0);
}

}  // namespace KeyFileSettingsStoreTests
} // namespace quiverleaf
