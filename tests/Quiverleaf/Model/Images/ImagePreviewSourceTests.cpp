/*
 * Tests the model code behind image previews: where the bytes come from, what a thumbnail shows in
 * a given state, and which texts the viewer and its save dialog present. The source tests script a
 * RecordingLoader and pass it to a source through payloadOf, then check the payload or error that
 * came back and, where it matters, which URLs were asked for. All of this runs synchronously, so
 * an outcome is there as soon as the call returns. The thumbnail and viewer tests need no loader
 * and mostly walk tables that pair inputs with expected texts.
 */
#include "Quiverleaf/Model/Images/ImagePreviewSource.h"

#include <gtest/gtest.h>

#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "Quiverleaf/Model/Images/ImageViewerRequest.h"
#include "Quiverleaf/Model/Images/ResourceThumbnailState.h"

namespace quiverleaf {
namespace ImagePreviewSourceTests {

using Case = ImageResourceError::Case;

// A loader that records the URLs asked for and answers with what the test scripted.
struct RecordingLoader {
    // Stays empty while a source never calls the loader, which is how tests show that no request
    // was made.
    std::vector<AbsoluteURL> requested;
    // The final URL and file name differ from the a.png the tests ask for, so a name taken from
    // the request instead of the answer would be noticed.
    ImageResourceClient::Outcome answer = ImageResourceResult{Bytes{1, 2, 3}, "https://cdn.example/final.png",
                                                              "image/png", "final.png"};

    // The returned function holds a pointer to this object, which must outlive it. It reads the
    // answer when called, so a test can change the answer between two fetches.
    ImagePreviewSource::Loader loader() {
        return [this](const AbsoluteURL& url, ImageResourceClient::Completion done) {
            requested.push_back(url);
            // Completing before the return is what lets payloadOf read the outcome straight after
            // its call.
            done(answer);
            return ImageResourceClient::Subscription();
        };
    }
};

// The callback writes to a local variable by reference, so it has to run before this function
// returns. If no answer came, the expectation fails and a runtime_error stands in, so callers
// never touch an empty optional.
ImagePreviewSource::Outcome payloadOf(const ImagePreviewSource& source, RecordingLoader& loader) {
    std::optional<ImagePreviewSource::Outcome> outcome;
    source.payload(loader.loader(), [&](ImagePreviewSource::Outcome received) { outcome = std::move(received); });
    EXPECT_TRUE(outcome.has_value()) << "answered at once by a loader that answers at once";
    return outcome.value_or(std::make_exception_ptr(std::runtime_error("no answer")));
}

// Gives nullopt for a payload and also for an exception of another type, so comparing the result
// with a Case fails for both.
std::optional<Case> errorCase(const ImagePreviewSource::Outcome& outcome) {
    if (!std::holds_alternative<std::exception_ptr>(outcome)) return std::nullopt;
    try {
        std::rethrow_exception(std::get<std::exception_ptr>(outcome));
    } catch (const ImageResourceError& error) {
        return error.errorCase();
    } catch (...) {
        return std::nullopt;
    }
}

TEST(ImagePreviewSourceTest, InlineSVGWinsOverTheURLAndIsNeverRequested) {
    RecordingLoader loader;
    // The first value is the URL and the second the inline markup; both are set here so that the
    // precedence shows.
    auto outcome = payloadOf({"https://example.com/a.png", "<svg/>"}, loader);
    ASSERT_TRUE(std::holds_alternative<ImagePreviewPayload>(outcome));
    // The markup itself becomes the data: the six characters of <svg/> are expected as six bytes,
    // with a fixed type and name.
    EXPECT_EQ(std::get<ImagePreviewPayload>(outcome),
              (ImagePreviewPayload{Bytes{'<', 's', 'v', 'g', '/', '>'}, "image/svg+xml", "inline-image.svg"}));
    EXPECT_TRUE(loader.requested.empty());
}

TEST(ImagePreviewSourceTest, URLGoesThroughTheLoaderAndKeepsItsTypeAndName) {
    RecordingLoader loader;
    auto outcome = payloadOf({"https://example.com/a.png", std::nullopt}, loader);
    ASSERT_TRUE(std::holds_alternative<ImagePreviewPayload>(outcome));
    EXPECT_EQ(std::get<ImagePreviewPayload>(outcome), (ImagePreviewPayload{Bytes{1, 2, 3}, "image/png", "final.png"}));
    EXPECT_EQ(loader.requested, std::vector<AbsoluteURL>{"https://example.com/a.png"});
}

TEST(ImagePreviewSourceTest, LoaderErrorsPassThroughUnchanged) {
    RecordingLoader loader;
    loader.answer = std::make_exception_ptr(ImageResourceError::httpStatus(404));
    EXPECT_EQ(errorCase(payloadOf({"https://example.com/a.png", std::nullopt}, loader)), Case::httpStatus);

    // Cancellation is no ImageResourceError, so errorCase would only return nullopt for it. The
    // test rethrows the stored exception to check its type.
    loader.answer = std::make_exception_ptr(quiverbed::CancellationError());
    auto cancelled = payloadOf({"https://example.com/a.png", std::nullopt}, loader);
    ASSERT_TRUE(std::holds_alternative<std::exception_ptr>(cancelled));
    EXPECT_THROW(std::rethrow_exception(std::get<std::exception_ptr>(cancelled)), quiverbed::CancellationError);
}

TEST(ImagePreviewSourceTest, NeitherURLNorSVGIsAnInvalidURLWithoutARequest) {
    RecordingLoader loader;
    // Empty braces leave both fields unset.
    EXPECT_EQ(errorCase(payloadOf({}, loader)), Case::invalidURL);
    EXPECT_TRUE(loader.requested.empty());
}

TEST(ImagePreviewSourceTest, InlineSVGSizeLimitIsExact) {
    RecordingLoader loader;
    // The limit is inclusive: exactly kMaximumBytes characters still give a payload, and the one
    // blank added below turns the answer into tooLarge. Blanks are enough because the size alone
    // decides here.
    const auto limit = static_cast<std::size_t>(ImageResourcePolicy::kMaximumBytes);
    std::string atLimit(limit, ' ');
    EXPECT_TRUE(std::holds_alternative<ImagePreviewPayload>(payloadOf({std::nullopt, atLimit}, loader)));
    atLimit.push_back(' ');
    EXPECT_EQ(errorCase(payloadOf({std::nullopt, atLimit}, loader)), Case::tooLarge);
}

TEST(ImagePreviewSourceTest, SourcesAreEqualOnlyWhenBothFieldsAre) {
    const ImagePreviewSource url{"https://example.com/a.png", std::nullopt};
    EXPECT_EQ(url, (ImagePreviewSource{"https://example.com/a.png", std::nullopt}));
    EXPECT_NE(url, (ImagePreviewSource{std::nullopt, std::nullopt}));
    // An empty markup string is a value and differs from having none, even though both URLs match.
    EXPECT_NE(url, (ImagePreviewSource{"https://example.com/a.png", ""}));
    EXPECT_EQ((ImagePreviewSource{}), (ImagePreviewSource{}));
}

TEST(ResourceThumbnailStateTest, TextsAndSymbolPerState) {
    using Layer = ResourceThumbnailState::Layer;
    // Serves as the error and as the expected label and help text, so the failed rows show that
    // the message reaches both unaltered.
    const char* failure = "The image server returned HTTP 404.";
    struct Row {
        const char* name;
        bool hasImage;
        const char* error;  // none when null
        bool loading;
        // Passed to symbol() and not stored in the state. With the same error, a photo placeholder
        // turns into photoFailed while a globe stays a globe.
        Symbol placeholder;
        // Only helpText() takes this flag; the layer, symbol and label do not depend on it.
        bool inlineSVG;
        Layer layer;
        Symbol symbol;
        std::string label;
        std::string help;
    };
    const std::vector<Row> rows = {
        {"idle", false, nullptr, false, Symbol::photo, false, Layer::symbol, Symbol::photo, "Image unavailable",
         "Image preview · anonymous request"},
        {"loading", false, nullptr, true, Symbol::photo, false, Layer::progress, Symbol::photo, "Image unavailable",
         "Image preview · anonymous request"},
        {"shown inline", true, nullptr, false, Symbol::photo, true, Layer::image, Symbol::photo, "Image preview",
         "Inline SVG preview · no request"},
        {"failed photo", false, failure, false, Symbol::photo, false, Layer::symbol, Symbol::photoFailed, failure,
         failure},
        {"failed globe keeps globe", false, failure, false, Symbol::globe, false, Layer::symbol, Symbol::globe,
         failure, failure},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        ResourceThumbnailState state;
        state.hasImage = row.hasImage;
        // Without an error in the row the state keeps its default; building a std::string from a
        // null pointer would be undefined behaviour.
        if (row.error) state.error = row.error;
        state.loading = row.loading;
        EXPECT_EQ(state.layer(), row.layer);
        EXPECT_EQ(state.symbol(row.placeholder), row.symbol);
        EXPECT_EQ(state.accessibilityLabel(), row.label);
        EXPECT_EQ(state.helpText(row.inlineSVG), row.help);
    }
}

TEST(ImageViewerRequestTest, TitleRowsAndSourceLine) {
    struct Row {
        const char* name;
        ImageViewerRequest request;
        std::string windowTitle;
        std::vector<DetailRow> rows;
        std::string sourceLine;
        std::string imageLabel;
    };
    // The request's values are, in order, image URL, inline markup, alternative text, title,
    // description and caption. Empty texts drop their row, except that an empty alternative text
    // is listed as "Empty alt text". The third value is labelled "Accessible label" when there is
    // inline markup and "Alternative text" otherwise. Only an absent or empty title falls back to
    // "Image"; a single blank is kept.
    const std::vector<Row> rows = {
        {"absent title, empty alt",
         {"https://example.com/a.png", std::nullopt, "", std::nullopt, std::nullopt, std::nullopt},
         "Image",
         {{"Alternative text", "Empty alt text"}},
         "https://example.com/a.png",
         "Image with empty alt text"},
        {"empty title and texts leave their rows out",
         {std::nullopt, std::nullopt, "A cat", "", "", ""},
         "Image",
         {{"Alternative text", "A cat"}},
         "Image URL unavailable",
         "A cat"},
        {"a blank title is a title",
         {std::nullopt, "<svg/>", "Logo", " ", "Wide", "Fig. 1"},
         " ",
         {{"Title", " "}, {"Accessible label", "Logo"}, {"Description", "Wide"}, {"Caption", "Fig. 1"}},
         "Inline SVG · recovered DOM markup",
         "Logo"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.request.windowTitle(), row.windowTitle);
        EXPECT_EQ(row.request.detailRows(), row.rows);
        EXPECT_EQ(row.request.sourceLine(), row.sourceLine);
        EXPECT_EQ(row.request.imageAccessibilityLabel(), row.imageLabel);
    }
}

TEST(ImageViewerRequestTest, SaveDialogProposesTheFileNameAndItsType) {
    const auto request =
        ImageViewerSaving::saveDialogRequest({Bytes{1}, "image/svg+xml", std::string(kInlineSVGFilename)});
    EXPECT_EQ(request.proposedName, "inline-image.svg");
    EXPECT_EQ(request.message, "Download Image");
    // Stops the test here if the count is wrong, because the next line indexes the first filter.
    ASSERT_EQ(request.filters.size(), 1u);
    EXPECT_EQ(request.filters[0].mimeTypes, std::vector<std::string>{"image/svg+xml"});
    // An empty MIME type must give no filter at all, not a filter with an empty type in it.
    EXPECT_TRUE(ImageViewerSaving::saveDialogRequest({Bytes{1}, "", "image"}).filters.empty()) << "any type";
    EXPECT_EQ(ImageViewerSaving::saveErrorText("Permission denied"), "Could not save the image: Permission denied");
}

}  // namespace ImagePreviewSourceTests
}  // namespace quiverleaf
