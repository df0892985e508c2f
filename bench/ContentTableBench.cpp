// What a long content table costs as Website Content shows it: the pass that reads the shape of every line (its
// cells' measures, for the columns' widths, the lines shown and their heights, keeping a few numbers of each cell's
// text rather than its styled text), the lines of one screen built, and another capture of the page taking the
// place of the one drawn. Rows of three cells (a link, text, a number), as the families bench's big table. The pass
// and the capture grow with the table; a screen of lines must not. Listing the items a page is shown with also
// grows with it: that is paid by the worker that makes the page's render cache, not by the main loop.
// Goals: at 10,000 lines, the pass and the capture well under 50 ms each, a screen of lines under a millisecond.
#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <string>

#include "QuiverbedCore/Extract/SnapshotAnalyzer.h"
#include "QuiverbedCore/HTML/StandardHTMLParser.h"
#include "Quiverleaf/Model/Presentation/ReaderRenderCache.h"
#include "Quiverleaf/Model/Report/Content/ContentRowRenaming.h"
#include "Quiverleaf/Model/Report/Content/ContentRows.h"
#include "LocalPage.h"

namespace ContentTableBench {

using namespace quiverbed;
using namespace quiverleaf;

constexpr const char* kURL = "https://example.com/table";
constexpr std::size_t kScreenOfLines = 30;

std::string tablePage(int lines, const std::string& before = {}) {
    std::string html = "<!doctype html><html><head><title>Table</title></head><body><main>" + before + "<table>";
    for (int line = 0; line < lines; ++line) {
        const auto n = std::to_string(line);
        html += "<tr><td><a href=/r" + n + ">Row " + n + "</a></td><td>Text " + n + "</td><td>" +
                std::to_string(line * 7) + "</td></tr>";
    }
    return html + "</table></main></body></html>";
}

// A page analysed, with a render cache as fresh as a newly shown page's, and its table's block.
struct Page {
    std::shared_ptr<ReaderRenderCache> cache;
    const ContentBlock* table = nullptr;

    explicit Page(const std::string& html, bool listed = true) {
        const auto source = SourceCapture::fromHTML(html);
        const auto provenance = quiverbed::bench::localPageProvenance(kURL);
        auto snapshot = std::make_shared<const PageSnapshot>(SnapshotAnalyzer().analyze(source, provenance));
        auto document = StandardHTMLParser().parse(snapshot->source, kURL);
        cache = std::make_shared<ReaderRenderCache>(snapshot, std::move(document));
        for (const auto& block : cache->snapshot().blocks) {
            if (std::holds_alternative<ContentBlock::Kind::Table>(block.kind.value)) table = &block;
        }
        // The report's items, which the report had made before its content was shown.
        if (listed) cache->itemIndex(false, "");
    }
    ContentRowContext context() const {
        ContentRowContext made(cache->snapshot(), &*cache->document(), cache.get(), false, "", 17, true);
        made.keep(cache);
        return made;
    }
    ContentItemView item() const {
        ContentItemView view;
        view.id = table->id;
        view.body = ContentRows::table(*table, context());
        return view;
    }
};

// Each iteration's page and table are made and let go while the clock is stopped: a page of ten thousand lines
// takes longer to free than its table takes to read.
void BM_TableShapesOfEveryLine(benchmark::State& state) {
    const auto html = tablePage(static_cast<int>(state.range(0)));
    std::optional<Page> page;
    std::optional<ContentItemView> item;
    for (auto _ : state) {
        state.PauseTiming();
        item.reset();
        page.emplace(html);
        state.ResumeTiming();
        item = page->item();
    }
}
BENCHMARK(BM_TableShapesOfEveryLine)->Arg(2'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TableScreenOfLinesBuilt(benchmark::State& state) {
    const Page page(tablePage(static_cast<int>(state.range(0))));
    std::optional<ContentItemView> item;
    for (auto _ : state) {
        state.PauseTiming();
        item = page.item();
        const auto& table = std::get<ContentTable>(item->body);
        state.ResumeTiming();
        for (std::size_t line = 0; line < kScreenOfLines; ++line) benchmark::DoNotOptimize(table.lines->row(line));
    }
}
BENCHMARK(BM_TableScreenOfLinesBuilt)->Arg(2'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The drawn table, a screen of its lines built, takes another capture's, whose nodes are numbered anew.
void BM_TableTakesAnotherCapture(benchmark::State& state) {
    const auto lines = static_cast<int>(state.range(0));
    const Page drawnPage(tablePage(lines));
    const Page capturePage(tablePage(lines, "<p>What the page's script adds first</p>"));
    std::optional<ContentItemView> drawn;
    std::optional<ContentItemView> now;
    for (auto _ : state) {
        state.PauseTiming();
        now.reset();
        drawn = drawnPage.item();
        for (std::size_t line = 0; line < kScreenOfLines; ++line) std::get<ContentTable>(drawn->body).lines->row(line);
        state.ResumeTiming();
        now = capturePage.item();
        const auto renaming = ContentRows::renaming(*drawn, *now);
        if (!renaming) state.SkipWithError("the capture was not taken as the same table");
        else ContentRows::takeNewCapture(*drawn, *now, *renaming);
    }
}
BENCHMARK(BM_TableTakesAnotherCapture)->Arg(2'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);

// The items of the filter a page is shown with, listed once for its render cache: on the worker, with the cache.
void BM_TableItemsListed(benchmark::State& state) {
    const auto html = tablePage(static_cast<int>(state.range(0)));
    std::optional<Page> page;
    for (auto _ : state) {
        state.PauseTiming();
        page.emplace(html, false);
        state.ResumeTiming();
        benchmark::DoNotOptimize(page->cache->items(false, "", true));
    }
}
BENCHMARK(BM_TableItemsListed)->Arg(2'000)->Arg(10'000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace ContentTableBench
