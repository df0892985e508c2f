// Pages the Schema and Access panes are tried on: structured data of every kind, and an HTTP inspection through
// two redirects to a page with an X-Robots-Tag header and a robots.txt that shuts one crawler out.
#pragma once

#include "QuiverbedCore/Inspection/SnapshotInspector.h"
#include "Support/LocalHTTPServer.h"

namespace quiverleaf::testing {

// A @graph of two entities, a product with nested entities, a block that does not parse, microdata and RDFa.
inline constexpr const char* kRichStructuredDataPage = R"(<!doctype html><html><head><title>Bakery</title>
<script type="application/ld+json">
{"@context": "https://schema.org", "@graph": [
  {"@type": ["Organization", "LocalBusiness"], "@id": "https://example.com/#bakery", "name": "Crumb & Co",
   "sameAs": "https://social.example/crumb"},
  {"@type": "WebPage", "@id": "https://example.com/page", "name": "Our breads", "url": "https://example.com/page",
   "publisher": {"@id": "https://example.com/#bakery"}}
]}
</script>
<script type="application/ld+json">
{"@context": "https://schema.org", "@type": "Product", "name": "Sourdough loaf",
 "offers": {"@type": "Offer", "price": "4.50", "priceCurrency": "EUR"},
 "aggregateRating": {"@type": "AggregateRating", "ratingValue": "4.8", "reviewCount": "12"}}
</script>
<script type="application/ld+json">{"@context": "https://schema.org", "@type": "Event", "name": </script>
</head><body>
<div itemscope itemtype="https://schema.org/Person"><span itemprop="name">Ada</span></div>
<p vocab="https://schema.org/" typeof="Place"><span property="name">Market hall</span></p>
</body></html>)";

// /start answers 301 to /middle, which answers 302 to /page.
inline quiverbed::PageSnapshot inspectRedirectedPage(quiverbed::testing::LocalHTTPServer& server) {
    using quiverbed::testing::Script;
    server.route("/start", Script::redirect(301, server.url("/middle")));
    server.route("/middle", Script::redirect(302, server.url("/page")));
    server.route("/page", Script::response(200,
                                           {"Content-Type: text/html; charset=utf-8", "X-Robots-Tag: noindex",
                                            "X-Other-Header: never listed"},
                                           "<!doctype html><html lang=en><head><title>Page</title>"
                                           "<meta name=description content='Fresh bread daily'>"
                                           "<link rel=canonical href=/page></head><body><p>Text</p></body></html>"));
    server.route("/robots.txt", Script::response(200, {"Content-Type: text/plain"},
                                                 "User-agent: GPTBot\nDisallow: /\n\nUser-agent: *\nAllow: /\n"));
    return quiverbed::SnapshotInspector{}.inspect(server.url("/start"));
}

}  // namespace quiverleaf::testing
