/*
 * Checks which text an address field shows while typing and arriving pages compete for it. A page
 * is refused by follow during an edit but remembered, so abandonEdit shows "c" and not the
 * starting "a". By contrast, take replaces the text even during an edit.
 */
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Quiverleaf/Model/Reader/AddressField.h"

namespace quiverleaf {
namespace {

// Each case starts on page "a" and ends with what the field shows and whether an edit is still open.
TEST(AddressField, AnEditSurvivesArrivingPagesUntilItIsSubmittedOrAbandoned) {
    struct Case {
        const char* name;
        std::function<void(AddressField&)> steps;
        std::string text;
        bool edited;
    };
    // Typing the page's own address leaves no edit open. After endEdit, follow accepts pages
    // again, which its return value tells.
    const std::vector<Case> cases = {
        {"typing another address", [](AddressField& f) { f.type("b"); }, "b", true},
        {"typing the page's own address", [](AddressField& f) { f.type("a"); }, "a", false},
        {"a page arriving during an edit", [](AddressField& f) { f.type("b"); EXPECT_FALSE(f.follow("c")); }, "b",
         true},
        {"abandoning after a page arrived", [](AddressField& f) { f.type("b"); f.follow("c"); f.abandonEdit(); },
         "c", false},
        {"a navigation taking the field", [](AddressField& f) { f.type("b"); f.take("d"); }, "d", false},
        {"an edit that served", [](AddressField& f) { f.type("b"); f.endEdit(); EXPECT_TRUE(f.follow("e")); }, "e",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AddressField field;
        EXPECT_TRUE(field.follow("a"));
        c.steps(field);
        EXPECT_EQ(field.text(), c.text);
        EXPECT_EQ(field.edited(), c.edited);
    }
}

} // namespace
} // namespace quiverleaf
