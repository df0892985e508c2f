#include "Quiverleaf/Model/Localization/InterfaceFormat.h"

#include <gtest/gtest.h>

namespace quiverleaf {
namespace InterfaceFormatTests {

struct FormatCase {
    const char* name;
    std::string format;
    std::vector<std::string> arguments;
    std::string expected;
};

class Placeholders : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Placeholders, AreFilled) {
    EXPECT_EQ(fillPlaceholders(GetParam().format, GetParam().arguments), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Placeholders,
    ::testing::Values(FormatCase{"InOrder", "%lld · %@ → %@", {"301", "a", "b"}, "301 · a → b"},
                      FormatCase{"ByPosition", "%2$@ ← %1$@ (%3$lld)", {"a", "b", "7"}, "b ← a (7)"},
                      FormatCase{"InsertedTextIsNotReadAgain", "%@: %@", {"%@", "100%"}, "%@: 100%"},
                      FormatCase{"PercentSign", "%lld%% of %@", {"5", "x"}, "5% of x"},
                      FormatCase{"MissingArgumentIsLeftOut", "%@ and %@", {"one"}, "one and "},
                      FormatCase{"OtherConversionsStay", "%d %s %", {"x"}, "%d %s %"}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return std::string(info.param.name); });

}  // namespace InterfaceFormatTests
}  // namespace quiverleaf
