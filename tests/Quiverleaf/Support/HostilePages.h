// Pages whose own texts run to tens of kilobytes: titles, descriptions, addresses, Open Graph values, headings,
// link and alternative texts and JSON-LD names, one kind at a time or all together.
#pragma once

#include <string>

namespace quiverleaf::testing {

// Words with room to wrap, as a real title or description has, of the given length.
inline std::string words(std::size_t bytes) {
    static const std::string kWords = "lorem ipsum dolor sit amet consectetur adipiscing elit sed do eiusmod ";
    std::string text;
    while (text.size() < bytes) text += kWords;
    // The loop overshoots by whole 70-byte phrases and this cuts back: 50000 bytes take 715
    // phrases, 50050 bytes, less the last 50. The phrase is plain ASCII, so the cut cannot split a
    // character.
    text.resize(bytes);
    return text;
}

// 20025 characters without a space, so unlike the words above it offers no blank to wrap at.
inline const std::string kLongURL = "https://example.com/next?" + std::string(20000, 'z');

// A new kind needs its own case in hostilePage, which otherwise returns an empty string for it.
enum class HostileText { none, title, description, addresses, openGraph, headings, linkTexts, alternativeTexts,
                         jsonLD, all };

// Builds every long piece on each call, then puts together those the kind asks for; the rest of
// the page stays short. The filler has no quotes, angle brackets or backslashes, so it goes into
// attributes and JSON unescaped.
inline std::string hostilePage(HostileText kind) {
    const auto page = [](const std::string& head, const std::string& body) {
        return "<!doctype html><html lang=en><head><meta charset=utf-8>" + head + "</head><body>" + body +
               "<p>End of the page with <a href=/about>a short link</a>.</p></body></html>";
    };
    const std::string title = "<title>" + words(100000) + "</title>";
    const std::string description = "<meta name=description content='" + words(100000) + "'>";
    const std::string addresses = "<link rel=canonical href='" + kLongURL + "'><meta property=og:url content='" +
                                  kLongURL + "'><meta property=og:image content='" + kLongURL + "'>";
    // Two ordinary directives, then a single unbroken one of 20000 characters. It goes along with
    // the addresses and has no kind of its own.
    const std::string robots = "<meta name=robots content='index, follow, " + std::string(20000, 'x') + "'>";
    const std::string openGraph = "<meta property=og:title content='" + words(100000) +
                                  "'><meta property=og:description content='" + words(100000) +
                                  "'><meta property=og:image:alt content='" + words(50000) + "'>";
    const std::string headings = "<h1>" + words(50000) + "</h1><h2>" + words(50000) + "</h2>";
    // The first link is long in both address and text, the second in its text only.
    const std::string linkTexts = "<p>See <a href='" + kLongURL + "'>" + words(50000) + "</a> and <a href=/short>" +
                                  words(50000) + "</a>.</p>";
    const std::string images = "<img src='" + kLongURL + "' alt='" + words(50000) + "' title='" + words(50000) + "'>";
    // The type is one unbroken name of 20007 characters, while the name and description have
    // spaces to wrap at.
    const std::string jsonLD = "<script type=application/ld+json>{\"@context\":\"https://schema.org\",\"@type\":\"Product" +
                               std::string(20000, 'X') + "\",\"@id\":\"" + kLongURL + "\",\"name\":\"" + words(50000) +
                               "\",\"description\":\"" + words(100000) + "\"}</script>";
    const std::string plainTitle = "<title>Page</title>";
    const std::string plainHeading = "<h1>Heading</h1>";
    switch (kind) {
        case HostileText::none: return page(plainTitle, plainHeading + "<p>See <a href=/next>the next page</a>.</p>");
        case HostileText::title: return page(title, plainHeading);
        case HostileText::description: return page(plainTitle + description, plainHeading);
        case HostileText::addresses: return page(plainTitle + addresses + robots, plainHeading);
        case HostileText::openGraph: return page(plainTitle + openGraph, plainHeading);
        case HostileText::headings: return page(plainTitle, headings);
        // This page and the one of alternative texts have no heading at all.
        case HostileText::linkTexts: return page(plainTitle, linkTexts);
        case HostileText::alternativeTexts: return page(plainTitle, images);
        case HostileText::jsonLD: return page(plainTitle + jsonLD, plainHeading);
        case HostileText::all:
            // Leaves out the plain title and heading, so the long ones are not doubled; the page
            // comes to a little over a million bytes.
            return page(title + description + addresses + robots + openGraph + jsonLD, headings + linkTexts + images);
    }
    return {};
}

}  // namespace quiverleaf::testing
