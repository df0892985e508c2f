/*
 * Checks plural rules in two steps: taking the expression out of a catalog header's Plural-Forms
 * line, and evaluating such an expression for a number to get the index of a form. Both steps give
 * no value for input they cannot use, rather than falling back to some form.
 */
#include "Quiverleaf/Model/Localization/PluralRule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quiverleaf {
namespace PluralRuleTests {

// The rules of the gettext manual's table, each with the forms it gives for 0, 1, 2, 5, 11, 21, 22 and 101.
TEST(PluralRule, PicksTheFormOfEachLanguagesRule) {
    // The numbers sit where the rules part. For Russian, 21 and 101 take form 0 like 1, but 11
    // does not, because 11%100 is 11. The arithmetic row checks precedence and integer division:
    // for 5, !(4) is 0 and 5*2/4 is 2.
    const std::vector<std::uint64_t> numbers = {0, 1, 2, 5, 11, 21, 22, 101};
    const struct {
        const char* language;
        const char* rule;
        std::vector<std::uint64_t> forms;
    } cases[] = {
        {"one form", "0", {0, 0, 0, 0, 0, 0, 0, 0}},
        {"English, German", "(n != 1)", {1, 0, 1, 1, 1, 1, 1, 1}},
        {"French", "(n > 1)", {0, 0, 1, 1, 1, 1, 1, 1}},
        {"Russian",
         "(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)",
         {2, 0, 1, 2, 2, 0, 1, 0}},
        {"Polish", "(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2)",
         {2, 0, 1, 2, 2, 2, 1, 2}},
        {"Slovenian", "(n%100==1 ? 0 : n%100==2 ? 1 : n%100==3 || n%100==4 ? 2 : 3)", {3, 0, 1, 3, 3, 3, 3, 0}},
        {"Arabic",
         "(n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5)",
         {0, 1, 2, 3, 4, 4, 4, 5}},
        {"arithmetic", "!(n - 1) + n * 2 / 4", {0, 1, 1, 2, 5, 10, 11, 50}},
    };
    for (const auto& c : cases) {
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            EXPECT_EQ(PluralRule::formIndex(c.rule, numbers[i]), c.forms[i]) << c.language << ", n = " << numbers[i];
        }
    }
}

TEST(PluralRule, AnExpressionItCannotReadGivesNothing) {
    // The input must be used up to its end, so "1 2" and "n != 1)" fail although they begin with a
    // valid expression. Division or remainder by zero gives nothing instead of being carried out.
    for (const char* rule : {"", "n !=", "(n != 1", "n != 1)", "n ? 1", "x", "n / 0", "n % (n - n)", "n = 1",
                             "n & 1", "1 2"}) {
        EXPECT_EQ(PluralRule::formIndex(rule, 3), std::nullopt) << rule;
    }
    EXPECT_EQ(PluralRule::formIndex(std::string(200, '(') + "n" + std::string(200, ')'), 3), std::nullopt)
        << "nested past the bound";
    // Twenty levels of parentheses still have to be read, so the nesting bound must stay above
    // that.
    EXPECT_EQ(PluralRule::formIndex(std::string(20, '(') + "n" + std::string(20, ')'), 3), 3u);
}

TEST(PluralRule, TheExpressionComesFromThePluralFormsLine) {
    EXPECT_EQ(PluralRule::expression("Content-Type: text/plain; charset=UTF-8\n"
                                     "Plural-Forms: nplurals=2; plural=(n != 1);\n"),
              "(n != 1)");
    EXPECT_EQ(PluralRule::expression("Plural-Forms: nplurals=1; plural=0;"), "0");
    EXPECT_EQ(PluralRule::expression("Content-Type: text/plain; charset=UTF-8\n"), std::nullopt);
    // The search ends with the Plural-Forms line, so a plural= on a later line is not taken.
    EXPECT_EQ(PluralRule::expression("Plural-Forms: nplurals=2;\nX: plural=n;"), std::nullopt);
}

}  // namespace PluralRuleTests
}  // namespace quiverleaf
