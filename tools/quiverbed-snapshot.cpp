// Developer driver: reads an HTML file, takes a document URL, and writes the page snapshot as JSON.
// Usage: quiverbed-snapshot FILE URL
#include <chrono>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "QuiverbedCore/DocumentURLResolver.h"
#include "QuiverbedCore/JSONCoding.h"
#include "QuiverbedCore/PageSnapshot.h"
#include "QuiverbedCore/Unicode.h"

using namespace quiverbed;

namespace {

int fail(const std::string& message) {
    std::cerr << "quiverbed-snapshot: " << message << "\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return fail("usage: quiverbed-snapshot FILE URL");
    std::string path = argv[1];
    std::string url = argv[2];

    std::ifstream file(path, std::ios::binary);
    if (!file) return fail("cannot read " + path);
    std::string html((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (file.bad()) return fail("cannot read " + path);
    if (!isValidUTF8(html)) return fail(path + " is not valid UTF-8");
    if (!DocumentURLResolver::isHTTPURL(url) || DocumentURLResolver::containsControlCharacter(url)) {
        return fail("the document URL must be an HTTP or HTTPS URL with a host");
    }

    auto now = std::chrono::system_clock::now();
    ResponseProvenance provenance{ResponseProvenance::Origin::localFixture,
                                  url,
                                  url,
                                  now,
                                  RequestProfile{"Local HTML file", "", {}},
                                  std::nullopt,
                                  {},
                                  {},
                                  std::nullopt};
    PageSnapshot snapshot(std::move(provenance), SourceCapture::fromHTML(std::move(html)));
    std::cout << writeJSON(encodeJSON(snapshot), true) << "\n";
    return 0;
}
