/*
 * Runs ImageResourceOperation::fetch against a local HTTP server and checks what was sent as well
 * as what came back. A test scripts responses for some paths, fetches a URL, and then looks at the
 * result, the thrown error or the requests the server recorded. Redirects, status codes, media
 * types, the size limit with and without a declared length, broken transfers and cancellation are
 * covered. Because fetch blocks its caller, the test that cancels midway runs it on a second
 * thread.
 */
#include "Quiverleaf/Model/Images/ImageResourceOperation.h"

#include <chrono>
#include <cstdio>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "QuiverbedCore/Net/HTTPFetcher.h"
#include "Support/LocalHTTPServer.h"
#include "Support/WaitUntil.h"

namespace quiverleaf {
namespace ImageResourceOperationTests {

using namespace std::chrono_literals;
using quiverbed::testing::LocalHTTPServer;
using quiverbed::testing::Script;
using Case = ImageResourceError::Case;

constexpr std::size_t kLimit = static_cast<std::size_t>(ImageResourcePolicy::kMaximumBytes);

Script image(const std::string& body, const std::string& type = "image/png") {
    return Script::response(200, {"Content-Type: " + type}, body);
}

// A chunked body without a declared length.
Script chunkedImage(const std::string& body) {
    // With no Content-Length the receiver learns the size only by counting, which is the case this
    // helper is for.
    std::string text = "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nTransfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
    constexpr std::size_t piece = 64 * 1024;
    for (std::size_t at = 0; at < body.size(); at += piece) {
        // The last piece is shorter when the body is no multiple of 64 KiB, because substr stops
        // at the end of the text.
        auto part = body.substr(at, piece);
        char size[32];
        // Chunk sizes are written in hexadecimal: a full piece of 65536 bytes is announced as
        // 10000.
        std::snprintf(size, sizeof size, "%zx\r\n", part.size());
        text += size + part + "\r\n";
    }
    // A chunk of size zero ends the body; without it the response would count as cut off.
    text += "0\r\n\r\n";
    return Script::raw(text);
}

// Returns nullopt when the fetch succeeds. Exceptions of other types are not caught and fail the
// test, so a transport error cannot pass for a success.
std::optional<ImageResourceError> imageErrorOf(const std::string& url) {
    try {
        ImageResourceOperation::fetch(url);
    } catch (const ImageResourceError& error) {
        return error;
    }
    return std::nullopt;
}

TEST(ImageResourceOperationTest, DownloadsAnImageWithItsTypeAndFileName) {
    LocalHTTPServer server;
    // The type is sent in capitals and with a parameter, while the result is expected to hold
    // plain image/png.
    server.route("/pics/cat.png", image("PNGDATA", "IMAGE/PNG; charset=binary"));
    auto result = ImageResourceOperation::fetch(server.url("/pics/cat.png"));
    EXPECT_EQ(result.data, quiverbed::Bytes({'P', 'N', 'G', 'D', 'A', 'T', 'A'}));
    EXPECT_EQ(result.finalURL, server.url("/pics/cat.png"));
    EXPECT_EQ(result.mimeType, "image/png");
    EXPECT_EQ(result.filename, "cat.png");

    auto request = server.requests().at(0);
    EXPECT_EQ(request.method, "GET");
    EXPECT_EQ(request.header("Accept"), "image/*");
    EXPECT_EQ(request.header("User-Agent"), "Quiverleaf/0.1");
}

TEST(ImageResourceOperationTest, FollowsFiveRedirectsWithFreshAnonymousRequestsAndRefusesASixth) {
    LocalHTTPServer server;
    for (int hop = 0; hop < 6; ++hop) {
        auto next = "/hop" + std::to_string(hop + 1);
        server.route("/hop" + std::to_string(hop),
                     Script::response(302, {"Location: " + next, "Set-Cookie: session=secret"}, ""));
    }
    // Replaces the redirect the loop set for /hop5. That leaves five redirects, from /hop0 to
    // /hop5, and therefore six requests.
    server.route("/hop5", image("five"));
    auto result = ImageResourceOperation::fetch(server.url("/hop0"));
    EXPECT_EQ(result.finalURL, server.url("/hop5"));
    // The name comes from the last URL in the chain, and the extension from the type, as the path
    // has none.
    EXPECT_EQ(result.filename, "hop5.png");
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 6u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.header("Accept"), "image/*") << request.target;
        EXPECT_EQ(request.header("User-Agent"), "Quiverleaf/0.1") << request.target;
        // Each redirect tried to set a cookie, so its absence from the later requests shows that
        // none is carried along.
        EXPECT_FALSE(request.header("Cookie")) << request.target;
        EXPECT_FALSE(request.header("Authorization")) << request.target;
    }

    // Turning /hop5 into a redirect makes a sixth one. The fetch has to give up although /hop6 has
    // an image ready.
    server.route("/hop5", Script::redirect(301, "/hop6"));
    server.route("/hop6", image("six"));
    EXPECT_EQ(imageErrorOf(server.url("/hop0")), ImageResourceError::redirectLimit());
}

TEST(ImageResourceOperationTest, RefusesUnsafeRedirectTargets) {
    LocalHTTPServer server;
    server.route("/to-ftp", Script::redirect(302, "ftp://127.0.0.1/a.png"));
    server.route("/to-credentials", Script::redirect(307, server.url("/x.png").replace(7, 0, "user:pw@")));
    server.route("/to-file", Script::redirect(308, "file:///etc/passwd"));
    // Three slashes in a row leave the host part empty.
    server.route("/to-nothing", Script::redirect(303, "http:///no-host"));
    server.route("/to-data", Script::redirect(302, "data:image/png;base64,AAAA"));
    for (const char* path : {"/to-ftp", "/to-credentials", "/to-file", "/to-nothing", "/to-data"}) {
        EXPECT_EQ(imageErrorOf(server.url(path)), ImageResourceError::unsafeRedirect()) << path;
    }
    // One request for each of the five paths; the credentials target is on this same server and
    // would have been counted had it been followed.
    EXPECT_EQ(server.requests().size(), 5u);
}

TEST(ImageResourceOperationTest, FinalStatusOutside2xxFails) {
    LocalHTTPServer server;
    struct Row {
        int status;
        std::optional<std::int64_t> failure;
    };
    // Any 2xx status is accepted, so 299 passes like 200. The others are reported with their own
    // number, even though each response carries an image type.
    const Row rows[] = {{200, std::nullopt}, {299, std::nullopt}, {304, 304}, {404, 404}, {500, 500}, {302, 302}};
    for (const auto& row : rows) {
        // A 302 without a Location is a final response.
        server.route("/status", Script::response(row.status, {"Content-Type: image/png"}, "x"));
        auto error = imageErrorOf(server.url("/status"));
        if (row.failure) {
            EXPECT_EQ(error, ImageResourceError::httpStatus(*row.failure)) << row.status;
        } else {
            EXPECT_FALSE(error) << row.status;
        }
    }
}

TEST(ImageResourceOperationTest, AnAuthenticationChallengeGetsNoCredential) {
    LocalHTTPServer server;
    server.route("/private.png",
                 Script::response(401, {"WWW-Authenticate: Basic realm=\"x\"", "Content-Type: image/png"}, "no"));
    EXPECT_EQ(imageErrorOf(server.url("/private.png")), ImageResourceError::httpStatus(401));
    auto requests = server.requests();
    // A single request shows that the challenge is not answered with a second try; the 401 is
    // reported like any other failing status.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_FALSE(requests[0].header("Authorization"));
}

TEST(ImageResourceOperationTest, RefusesResponsesThatAreNotImages) {
    LocalHTTPServer server;
    server.route("/page", Script::response(200, {"Content-Type: text/html"}, "<html>"));
    // No Content-Type header at all; the next route sends one without a slash and subtype. Both
    // are refused instead of being guessed from the body.
    server.route("/untyped", Script::response(200, {}, "bytes"));
    server.route("/broken-type", Script::response(200, {"Content-Type: image"}, "bytes"));
    for (const char* path : {"/page", "/untyped", "/broken-type"}) {
        EXPECT_EQ(imageErrorOf(server.url(path)), ImageResourceError::unsupportedType()) << path;
    }
}

TEST(ImageResourceOperationTest, DeclaredLengthIsCheckedBeforeTheBody) {
    LocalHTTPServer server;
    // The limit is inclusive: a declared length of exactly kLimit is downloaded in full, and one
    // byte more is refused below.
    server.route("/exact", image(std::string(kLimit, 'x')));
    EXPECT_EQ(ImageResourceOperation::fetch(server.url("/exact")).data.size(), kLimit);

    // Only the head arrives and the connection stays open: waiting for the body would end in a time-out.
    server.route("/declared", Script::raw(Script::head(200, {"Content-Type: image/png"}, kLimit + 1)).hold());
    EXPECT_EQ(imageErrorOf(server.url("/declared")), ImageResourceError::tooLarge());
}

TEST(ImageResourceOperationTest, UndeclaredBodyIsCountedAsItArrives) {
    LocalHTTPServer server;
    server.route("/exact", chunkedImage(std::string(kLimit, 'y')));
    // Only the running count can catch the one byte too many, since this response never states its
    // size.
    server.route("/over", chunkedImage(std::string(kLimit + 1, 'y')));
    EXPECT_EQ(ImageResourceOperation::fetch(server.url("/exact")).data.size(), kLimit);
    EXPECT_EQ(imageErrorOf(server.url("/over")), ImageResourceError::tooLarge());
}

TEST(ImageResourceOperationTest, TransportFailuresPassThrough) {
    LocalHTTPServer server;
    // Announces 100 bytes but delivers three. The short body must surface as a transport error and
    // not as a three-byte image.
    server.route("/cut", Script::raw("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 100\r\n\r\nabc"));
    EXPECT_THROW(ImageResourceOperation::fetch(server.url("/cut")), ImageTransportError);
}

TEST(ImageResourceOperationTest, CancellationBeforeTheStartSendsNoRequest) {
    LocalHTTPServer server;
    server.route("/a.png", image("a"));
    std::stop_source stop;
    // The token is already stopped when fetch receives it, so the cancellation must be noticed
    // before a connection is opened.
    stop.request_stop();
    EXPECT_THROW(ImageResourceOperation::fetch(server.url("/a.png"), stop.get_token()), quiverbed::CancellationError);
    // The server takes connections in the order they came: once a later download is answered, an earlier
    // connection would have been taken too.
    ImageResourceOperation::fetch(server.url("/a.png"));
    EXPECT_EQ(server.connectionCount(), 1u);
}

TEST(ImageResourceOperationTest, CancellationDuringTheTransferEndsItPromptly) {
    LocalHTTPServer server;
    // Declares 1000 bytes and sends three, so the transfer can neither complete nor fail by itself
    // while the connection is held.
    server.route("/slow.png", Script::raw(Script::head(200, {"Content-Type: image/png"}, 1000) + "abc").hold());
    std::stop_source stop;
    // The async policy forces a real thread; a deferred task would start only at get(), and the
    // wait below would never see a request. The lambda refers to the server and the stop source,
    // which outlive it because the future's destructor waits for the thread.
    auto download = std::async(std::launch::async, [&] {
        return ImageResourceOperation::fetch(server.url("/slow.png"), stop.get_token());
    });
    // The server has the request and holds the body back: the transfer is under way.
    EXPECT_TRUE(quiverbed::testing::waitUntil([&] { return !server.requests().empty(); }));
    stop.request_stop();
    // Waiting for the body would end in the time-out's transport error instead.
    EXPECT_THROW(download.get(), quiverbed::CancellationError);
}

}  // namespace ImageResourceOperationTests
}  // namespace quiverleaf
