// The address field's text: pages shown and the live view put their address there, except over an address the user
// is typing, which stays until it is submitted or given up.
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "Quiverleaf/Support/ReaderModelHarness.h"

namespace quiverleaf {
namespace ReaderModelAddressTests {

using namespace quiverbed;

using testing::ReaderModelHarness;
using testing::simplePage;

constexpr const char* kPage = "https://example.com/page";
constexpr const char* kTyped = "example.org/nex";

// What arrives while the user types: each puts another address on the window's page.
struct Arrival {
    const char* name;
    BrowserMode mode;
    std::function<void(ReaderModelHarness&)> arrive;
    const char* pageAddress;  // the address the field takes when nothing is typed
};

const Arrival kArrivals[] = {
    {"the capture's report", BrowserMode::reader,
     [](ReaderModelHarness& h) {
         h.deliverCapture("https://example.com/page#rendered", simplePage("Rendered"));
         h.settle();
     },
     "https://example.com/page#rendered"},
    {"the inspection's report", BrowserMode::reader,
     [](ReaderModelHarness& h) {
         // A load the user started before typing, whose report lands now.
         h.settle();
     },
     "https://example.com/slow"},
    {"the live view's next page", BrowserMode::live,
     [](ReaderModelHarness& h) { h.browser->navigateTo("https://example.com/followed"); },
     "https://example.com/followed"},
};

// Shows kPage in the arrival's mode; for the inspection's report, a second load is left on its way.
void prepare(ReaderModelHarness& harness, const Arrival& arrival) {
    harness.visit(kPage);
    harness.model->setBrowserMode(arrival.mode);
    if (std::string(arrival.name) == "the inspection's report") harness.model->load("https://example.com/slow");
}

TEST(ReaderModelAddress, WhatArrivesLeavesATypedAddressAlone) {
    for (const auto& arrival : kArrivals) {
        SCOPED_TRACE(arrival.name);
        ReaderModelHarness harness(JavaScript::on);
        auto& model = *harness.model;
        prepare(harness, arrival);
        model.setAddress(kTyped);
        EXPECT_TRUE(model.addressEdited());
        arrival.arrive(harness);
        EXPECT_EQ(model.address(), kTyped);
        EXPECT_TRUE(model.addressEdited());

        // Submitted, the typed address is the one inspected.
        model.setAddress(std::string(kTyped) + "t");
        model.load();
        harness.settle();
        EXPECT_EQ(harness.inspected.back(), "https://example.org/next");
        EXPECT_EQ(model.address(), "https://example.org/next");
        EXPECT_FALSE(model.addressEdited());
    }
}

TEST(ReaderModelAddress, AnAbandonedOrUnchangedFieldTakesThePagesAddress) {
    for (const auto& arrival : kArrivals) {
        SCOPED_TRACE(arrival.name);
        {
            // Escape after typing: the page that arrived meanwhile names the field.
            ReaderModelHarness harness(JavaScript::on);
            auto& model = *harness.model;
            prepare(harness, arrival);
            model.setAddress(kTyped);
            arrival.arrive(harness);
            model.abandonAddressEdit();
            EXPECT_EQ(model.address(), arrival.pageAddress);
            EXPECT_FALSE(model.addressEdited());
        }
        {
            // Typed and typed back: nothing is edited, and what arrives shows at once.
            ReaderModelHarness harness(JavaScript::on);
            auto& model = *harness.model;
            prepare(harness, arrival);
            const std::string shown = model.address();
            model.setAddress(kTyped);
            model.setAddress(shown);
            EXPECT_FALSE(model.addressEdited());
            arrival.arrive(harness);
            EXPECT_EQ(model.address(), arrival.pageAddress);
        }
    }
}

TEST(ReaderModelAddress, ARefusedAddressStaysAnEdit) {
    ReaderModelHarness harness(JavaScript::on);
    auto& model = *harness.model;
    harness.visit(kPage);
    model.setAddress("not an address");
    model.load();
    EXPECT_EQ(model.error(), "Enter an HTTP or HTTPS URL without spaces or credentials.");
    EXPECT_TRUE(model.addressEdited());
    // Following a link is a navigation of the user's own: the field shows where it goes.
    model.open("https://example.com/linked");
    harness.settle();
    EXPECT_EQ(model.address(), "https://example.com/linked");
    EXPECT_FALSE(model.addressEdited());
}

} // namespace ReaderModelAddressTests
} // namespace quiverleaf
