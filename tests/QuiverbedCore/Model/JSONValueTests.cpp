#include "QuiverbedCore/Model/JSONValue.h"

#include <gtest/gtest.h>

namespace quiverbed {
namespace JSONValueTests {

JSONValue nestedArrays(std::size_t depth) {
    JSONValue value = JSONValue::number("1");
    for (std::size_t i = 0; i < depth; ++i) {
        std::vector<JSONValue> elements;
        elements.push_back(std::move(value));
        value = JSONValue::array(std::move(elements));
    }
    return value;
}

TEST(JSONValue, NumbersCompareAsText) {
    EXPECT_NE(JSONValue::number("1"), JSONValue::number("1.0"));
    EXPECT_NE(JSONValue::number("1"), JSONValue::string("1"));
    EXPECT_EQ(JSONValue::number("42"), JSONValue::number("42"));
    EXPECT_NE(JSONValue::object({}), JSONValue::array({}));
    EXPECT_NE(JSONValue::null(), JSONValue::boolean(false));
}

TEST(JSONValue, ObjectsIgnoreInsertionOrder) {
    JSONValue::Map first;
    first.set("b", JSONValue::number("2"));
    first.set("a", JSONValue::number("1"));
    JSONValue::Map second;
    second.set("a", JSONValue::number("1"));
    second.set("b", JSONValue::number("2"));
    EXPECT_EQ(JSONValue::object(first), JSONValue::object(second));
    EXPECT_EQ(encodeJSON(JSONValue::object(first)).dump(), encodeJSON(JSONValue::object(second)).dump());
    ASSERT_NE(first.find("a"), nullptr);
    EXPECT_EQ(first.find("c"), nullptr);

    first.set("a", JSONValue::null());  // a repeated name keeps one value
    EXPECT_EQ(first.size(), 2u);
    EXPECT_EQ(*first.find("a"), JSONValue::null());
}

TEST(JSONValue, FromMembersSortsAndKeepsTheLastOfRepeatedNames) {
    auto map = JSONValue::Map::fromMembers(
        {{"z", JSONValue::number("1")}, {"a", JSONValue::number("2")}, {"z", JSONValue::number("3")}});
    ASSERT_EQ(map.size(), 2u);
    EXPECT_EQ(map.begin()->name, "a");
    EXPECT_EQ(*map.find("z"), JSONValue::number("3"));
}

TEST(JSONValue, TaggedFormRoundTrips) {
    JSONValue::Map map;
    map.set("list", JSONValue::array({JSONValue::boolean(true), JSONValue::null(), JSONValue::string("s")}));
    map.set("n", JSONValue::number("-0.5e3"));
    auto value = JSONValue::object(map);
    auto json = encodeJSON(value);
    EXPECT_EQ(json.dump(),
              R"({"object":{"_0":{"list":{"array":{"_0":[{"bool":{"_0":true}},{"null":{}},{"string":{"_0":"s"}}]}},)"
              R"("n":{"number":{"_0":"-0.5e3"}}}}})");
    EXPECT_EQ(decodeJSON<JSONValue>(json), value);
}

TEST(JSONValue, DeepestReadableValueCopiesComparesAndEncodes) {
    auto value = nestedArrays(JSONValue::kMaximumNestingDepth);
    auto copy = value;
    EXPECT_EQ(copy, value);
    auto json = encodeJSON(value);
    EXPECT_EQ(decodeJSON<JSONValue>(json), value);
}

TEST(JSONValue, DestroyingAVeryDeepValueDoesNotRecurse) {
    // Far deeper than anything the reader accepts: a recursive destructor would overflow the stack here.
    auto value = nestedArrays(500'000);
    JSONValue::Map map;
    map.set("deep", std::move(value));
    auto object = JSONValue::object(std::move(map));
    SUCCEED();
}

}  // namespace JSONValueTests
}  // namespace quiverbed
