/*
 * Checks three text shorteners whose bounds count UTF-8 bytes, not characters.
 * shortenedInTheMiddle keeps both ends of a value, shortenedAtTheEnd keeps its start, and
 * shortenedForWrapping limits both the long runs inside a text and the text as a whole. The
 * wrapping cases build their expected runs with shortenedAtTheEnd, so they rest on that function's
 * own table, where the results are spelled out.
 */
#include "Quiverleaf/Model/Foundation/OneLineValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace quiverleaf {
namespace {

TEST(OneLineValueTest, KeepsShortValuesAndShortensLongOnesInTheMiddle) {
    struct Case {
        const char* name;
        std::string value;
        std::size_t maximum;
        std::string expected;
    };
    const std::string euro = "\u20AC";  // three bytes
    // The mark "…" takes three bytes of the bound and the start gets the odd byte of the rest: a
    // bound of 10 leaves 7, so 4 at the start and 3 at the end. With a bound of 13 each side may
    // have 5 bytes; a side that would split a euro sign gives up the partial character, so those
    // results are 11 bytes long.
    const Case cases[] = {
        {"empty", "", 10, ""},
        {"exactly at the bound", "abcdefghij", 10, "abcdefghij"},
        {"one past the bound", "abcdefghijk", 10, "abcd…ijk"},
        {"start and end kept", "https://example.com/" + std::string(100, 'x') + "/end", 30,
         "https://exampl…xxxxxxxxx/end"},
        {"never cuts a character at the start", euro + euro + euro + euro + "abcdefgh", 13, euro + "…defgh"},
        {"never cuts a character at the end", "abcdefgh" + euro + euro + euro + euro, 13, "abcde…" + euro},
        {"a bound too small for anything but the mark", "abcdef", 2, "…"},
    };
    for (const auto& test : cases) {
        const auto shortened = shortenedInTheMiddle(test.value, test.maximum);
        EXPECT_EQ(shortened, test.expected) << test.name;
        // The mark is never cut itself, so a bound below 3 still yields its three bytes.
        EXPECT_LE(shortened.size(), std::max<std::size_t>(test.maximum, 3)) << test.name;
    }
}

TEST(OneLineValueTest, ATenThousandCharacterAddressIsBoundedForALabel) {
    const std::string address = "https://example.com/?q=" + std::string(10000, 'a') + "&end=1";
    const auto shown = shortenedInTheMiddle(address);
    // Exactly the default bound, not just within it: every character here is one byte, so no cut
    // has to step back.
    EXPECT_EQ(shown.size(), kMaximumOneLineBytes);
    EXPECT_TRUE(shown.starts_with("https://example.com/?q=aaa"));
    EXPECT_TRUE(shown.ends_with("aaa&end=1"));
}

TEST(OneLineValueTest, KeepsShortTextsAndEndsLongOnesWithAnEllipsis) {
    struct Case {
        const char* name;
        std::string value;
        std::size_t maximum;
        std::string expected;
    };
    const std::string euro = "\u20AC";  // three bytes
    // A bound of 10 leaves 7 bytes before the mark. In the euro row the seventh byte falls inside
    // the first euro sign, so the cut steps back to "abcde" and the result is 8 bytes.
    const Case cases[] = {
        {"empty", "", 10, ""},
        {"exactly at the bound", "abcdefghij", 10, "abcdefghij"},
        {"one past the bound", "abcdefghijk", 10, "abcdefg…"},
        {"never cuts a character", "abcde" + euro + euro + "xyz", 10, "abcde…"},
        {"a bound too small for anything but the mark", "abcdef", 2, "…"},
    };
    for (const auto& test : cases) {
        const auto shortened = shortenedAtTheEnd(test.value, test.maximum);
        EXPECT_EQ(shortened, test.expected) << test.name;
        EXPECT_LE(shortened.size(), std::max<std::size_t>(test.maximum, 3)) << test.name;
    }
    // Without a second argument the bound is the one for wrapped text, larger inputs of
    // single-byte characters filling it exactly.
    const auto title = shortenedAtTheEnd(std::string(100000, 'x'));
    EXPECT_EQ(title.size(), kMaximumWrappedBytes);
}

// A run is where no line may break: words of scripts written without spaces, and the parts of an address between
// its slashes, are places to break and stay whole.
TEST(OneLineValueTest, AWrappedTextKeepsItsWordsAndTheStartOfLongRuns) {
    struct Case {
        const char* name;
        std::string text;
        std::string expected;
    };
    const std::string run = std::string(kMaximumUnbrokenBytes, 'x');
    const std::string longRun = "https://example.com/" + std::string(1000, 'a') + "/end";
    // 79 and 120 characters: 237 and 360 bytes.
    const std::string japanese = "東京の老舗和菓子店が手作りする季節の生菓子と焼き菓子を通信販売でお届けします。"
                                 "贈り物やお茶会に最適な詰め合わせも豊富にご用意しており、全国へ無料で発送します。";
    const std::string thai = "ร้านกาแฟเล็กในเชียงใหม่ที่คั่วเมล็ดกาแฟเองทุกวันพร้อมขนมอบสดใหม่จากเตาและบรรยากาศสบาย"
                             "สำหรับนั่งทำงานหรือพักผ่อนกับเพื่อน";
    const std::string chinese = "我们是一家位于上海的独立书店，专注于文学、艺术与设计类图书，每周举办读书会和作者见面活动，欢迎所有热爱阅读的朋友前来参观。";
    std::string family;  // "man, woman, girl" joined: one character to the eye, 18 bytes
    // Twenty families make 360 bytes without a space; they must come back unchanged, joiners
    // included.
    for (int i = 0; i < 20; ++i) family += "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    // The Japanese full stop that follows this token in its case may not begin a line, so it
    // counts as part of the token's run, while the text on either side stays whole.
    const std::string token = "Zm9vYmFyYmF6cXV4" + std::string(300, 'Q');
    const Case cases[] = {
        {"words", "a title of some words", "a title of some words"},
        {"a run at the bound", "see " + run + " here", "see " + run + " here"},
        {"a run one past the bound", "see " + run + "y here", "see " + shortenedAtTheEnd(run + "y", kMaximumUnbrokenBytes) + " here"},
        {"an address inside a message, its last long part shortened", "Could not load " + longRun + ".\nTry again.",
         "Could not load https://example.com/" +
             shortenedAtTheEnd(std::string(1000, 'a') + "/", kMaximumUnbrokenBytes) + "end.\nTry again."},
        {"Japanese", japanese, japanese},
        {"Thai", thai, thai},
        {"Chinese", chinese, chinese},
        {"Japanese with an encoded value in it", "ロゴ：" + token + "。詳しくはこちら",
         "ロゴ：" + shortenedAtTheEnd(token + "。", kMaximumUnbrokenBytes) + "詳しくはこちら"},
        {"Thai and English mixed", "Menu " + thai + " (open daily)", "Menu " + thai + " (open daily)"},
        {"emoji", family + " party", family + " party"},
        {"a run right after a CJK character", "東" + std::string(5000, 'a'),
         "東" + shortenedAtTheEnd(std::string(5000, 'a'), kMaximumUnbrokenBytes)},
    };
    // Expected texts are compared whole, so a change to the spaces, the line feed or the short
    // words around a shortened run fails too.
    for (const auto& test : cases) EXPECT_EQ(shortenedForWrapping(test.text), test.expected) << test.name;

    // No word here is long, so only the bound on the whole text can shorten it.
    std::string description;
    while (description.size() < 100000) description += "lorem ipsum dolor sit amet ";
    const auto shown = shortenedForWrapping(description);
    EXPECT_LE(shown.size(), kMaximumWrappedBytes);
    EXPECT_TRUE(shown.starts_with("lorem ipsum dolor sit amet lorem"));
    EXPECT_TRUE(shown.ends_with("…"));
}

// Whatever the text holds past the bound, what is shown stays within it and says that something was left out.
TEST(OneLineValueTest, AWrappedTextOfAnyLengthIsBounded) {
    struct Case {
        const char* name;
        std::string text;
        std::string shownStart;
    };
    // Only the start of each result is given, since where it is cut depends on the bounds. The row
    // of spaces has no long run to shorten, so it needs the bound on the whole text.
    const Case cases[] = {
        {"a 5,000-character address", "https://example.com/?q=" + std::string(5000, 'a'), "https://example.com/?q=aaa"},
        {"five megabytes of spaces after a word", "word" + std::string(5'000'000, ' ') + "end", "word    "},
        {"a long run beginning near the bound", std::string(1000, 'w') + " " + std::string(5000, 'z'), "www"},
        {"short words then a long run past the bound", "ab " + std::string(600, 'x') + " cd " + std::string(5000, 'z'),
         "ab xxx"},
        {"CJK to any length", [] {
             // Text without spaces that may still break between characters: the whole-text bound
             // has to stop it, not the one for runs.
             std::string text;
             while (text.size() < 100000) text += "東京の和菓子";
             return text;
         }(), "東京の和菓子東京"},
    };
    for (const auto& test : cases) {
        const auto shown = shortenedForWrapping(test.text);
        EXPECT_LE(shown.size(), kMaximumWrappedBytes) << test.name;
        EXPECT_TRUE(shown.starts_with(test.shownStart)) << test.name;
        EXPECT_TRUE(shown.ends_with("…")) << test.name;
        // A shortened run gives three bytes to its mark, so a full bound's worth of z in a row
        // would mean a long run had slipped through. The rows without z pass this trivially.
        EXPECT_EQ(shown.find(std::string(kMaximumUnbrokenBytes, 'z')), std::string::npos) << test.name;
    }
}

}  // namespace
}  // namespace quiverleaf
