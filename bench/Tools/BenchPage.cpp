// Writes a benchmark's page to standard output, so that the application can be tried on the very page a benchmark
// measures: quiverleaf-bench-page deep [SECTIONS DEPTH] > deep.html, or quiverleaf-bench-page news > news.html; then
// serve it from 127.0.0.1.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "MemoryPages.h"
#include "TypicalPages.h"

namespace {

namespace typical = quiverbed::bench::typical;

constexpr std::pair<std::string_view, std::string (*)()> kTypicalPages[] = {
    {"news", typical::newsArticle},           {"product", typical::productPage},
    {"blog", typical::blogPost},              {"encyclopedia", typical::encyclopediaArticle},
    {"japanese", typical::japaneseArticle},
};

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s deep [SECTIONS DEPTH] | news | product | blog | encyclopedia | japanese\n",
                 program);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view which = argc > 1 ? argv[1] : "";
    std::string page;
    if (which == "deep" && (argc == 2 || argc == 4)) {
        // With its end tags, as the page was met: about 1 MB.
        page = argc == 4 ? quiverbed::bench::deepSectionsPage(std::strtoul(argv[2], nullptr, 10),
                                                             std::strtoul(argv[3], nullptr, 10), true)
                         : quiverbed::bench::deepSectionsPage(190, 504, true);
    } else if (argc == 2) {
        for (const auto& [name, make] : kTypicalPages) {
            if (which == name) page = make();
        }
    }
    if (page.empty()) return usage(argv[0]);
    return std::fwrite(page.data(), 1, page.size(), stdout) == page.size() ? 0 : 1;
}
