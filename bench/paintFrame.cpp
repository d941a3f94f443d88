// Time to paint one 1920×1080 frame of a commit-table-like page: 50 rows of
// text in three fonts with shapes (row stripes, rounded badges, gradient graph
// nodes, lines, a blurred card shadow). Goal: under 8 ms per frame.
//
// Text comes from the shared layout cache, as widgets paint it; the first
// frame fills the cache and later frames measure the steady state.
//
// paintTextFrame is a frame of nothing but text, as the history page shows it
// at 1920×1080 (54 rows, six texts each). Text is drawn from our own glyph
// images at quarter-pixel positions, and each run keeps its gathered mask, so
// such a frame must paint at least as fast as Cairo's own glyph drawing did.
// On the shared, loaded 8-core build machine (CPU time, medians of 5 in paired
// runs) the text frame went from 1.2–1.4 ms to 0.9–1.3 ms, and paintFrame from
// 3.5–5.2 ms to 3.7–3.8 ms.

#include "glimra/gfx/canvas.h"
#include "glimra/gfx/fontManager.h"
#include "glimra/gfx/path.h"
#include "glimra/ui/fontCollection.h"
#include "glimra/ui/textLayoutCache.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace glimra;

namespace {

std::filesystem::path assetsDir()
{
    if (const char* dir = std::getenv("VANTOR_ASSETS_DIR"))
        return dir;
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "assets";
}

struct Page {
    ui::FontCollection fonts;
    ui::TextLayoutCache cache { 2048, fonts };
    std::vector<std::string> subjects, authors, ids;

    Page()
    {
        fonts.setFontManager(std::make_shared<gfx::FontconfigFontManager>());
        auto inter = fonts.loadTypeface((assetsDir() / "Inter-Variable.ttf").string(), "Inter", {}, 0);
        for (int weight : { 500, 600, 700 })
            fonts.registerTypeface("Inter", { weight, 5, 0 }, inter.withWeight(weight));
        fonts.loadTypeface((assetsDir() / "JetBrainsMono-Regular.ttf").string(), "JetBrainsMono", {}, 0);
        for (int i = 0; i < 50; ++i) {
            subjects.push_back("Merge branch 'feature/row-" + std::to_string(i) + "' into main: tidy the loader and its tests");
            authors.push_back(i % 3 ? "Ann Lee" : "Jörg Müller");
            ids.push_back("3f2a" + std::to_string(1000 + i * 37) + "c9");
        }
    }

    void paint(gfx::Canvas& canvas)
    {
        const ui::Font subject("", 400, 0, 13), author("", 600, 0, 12), mono("JetBrainsMono", 400, 0, 12);
        canvas.clear(0xffffffff);

        // A card with a blurred shadow behind the table.
        gfx::Paint shadow(0x40000000);
        shadow.setAntiAlias(true);
        shadow.setBlurSigma(12);
        canvas.drawRoundRect({ 40, 40, 1880, 1040 }, 8, 8, shadow);
        gfx::Paint card(0xfffafafa);
        card.setAntiAlias(true);
        canvas.drawRoundRect({ 40, 36, 1880, 1036 }, 8, 8, card);

        const gfx::Color nodeColours[] = { 0xff3b82f6, 0xff10b981 };
        for (int row = 0; row < 50; ++row) {
            float top = 60 + row * 19.5f;
            canvas.save();
            canvas.translate(48, top);
            canvas.clipRect({ 0, 0, 1824, 19.5f });
            if (row % 2)
                canvas.drawRect({ 0, 0, 1824, 19.5f }, gfx::Paint(0xfff3f4f6));

            // Graph: a lane line and a gradient node.
            gfx::Paint lane(0xff3b82f6);
            lane.setAntiAlias(true);
            lane.setStrokeWidth(2);
            canvas.drawLine(20, 0, 20, 19.5f, lane);
            gfx::Path edge;
            edge.moveTo(20, 10).cubicTo(20, 16, 40, 14, 40, 19.5f);
            lane.setStyle(gfx::PaintStyle::Stroke);
            canvas.drawPath(edge, lane);
            gfx::Paint node;
            node.setAntiAlias(true);
            gfx::Color stops[] = { 0xffffffff, nodeColours[row % 2] };
            node.setShader(gfx::Shader::radialGradient({ 18, 8 }, 7, stops));
            canvas.drawCircle(20, 10, 5, node);

            // A ref badge on some rows.
            float x = 60;
            if (row % 5 == 0) {
                ui::ShapedText badge = cache.blobWithWidth("origin/main", author);
                gfx::Paint badgeFill(0xffdbeafe);
                badgeFill.setAntiAlias(true);
                canvas.drawRoundRect({ x, 2, x + badge.width + 12, 17.5f }, 4, 4, badgeFill);
                canvas.drawTextBlob(badge.blob, x + 6, 14, gfx::Paint(0xff1e40af));
                x += badge.width + 20;
            }
            canvas.drawTextBlob(cache.blob(subjects[std::size_t(row)], subject), x, 14, gfx::Paint(0xff111827));
            canvas.drawTextBlob(cache.blob(authors[std::size_t(row)], author), 1300, 14, gfx::Paint(0xff374151));
            canvas.drawTextBlob(cache.blob(ids[std::size_t(row)], mono), 1700, 14, gfx::Paint(0xff6b7280));
            canvas.restore();
        }
    }
};

// A frame that is nearly all text, as the history page at 1920×1080 shows
// it: 54 rows of subject, ref names, author, date and id.
void paintText(Page& page, gfx::Canvas& canvas)
{
    const ui::Font subject("", 400, 0, 13), small("", 400, 0, 12), bold("", 600, 0, 12),
        mono("JetBrainsMono", 400, 0, 12);
    canvas.clear(0xffffffff);
    for (int row = 0; row < 54; ++row) {
        float baseline = 14 + row * 20.0f;
        std::size_t i = std::size_t(row % 50);
        float x = 80;
        if (row % 4 == 0) {
            ui::ShapedText ref = page.cache.blobWithWidth("origin/feature/row-" + std::to_string(row), bold);
            canvas.drawTextBlob(ref.blob, x, baseline, gfx::Paint(0xff1e40af));
            x += ref.width + 12;
        }
        canvas.drawTextBlob(page.cache.blob(page.subjects[i], subject), x, baseline, gfx::Paint(0xff111827));
        canvas.drawTextBlob(page.cache.blob(page.subjects[(i + 7) % 50], small), 900, baseline, gfx::Paint(0xff4b5563));
        canvas.drawTextBlob(page.cache.blob(page.authors[i], small), 1380, baseline, gfx::Paint(0xff374151));
        canvas.drawTextBlob(page.cache.blob("2026-12-12 09:" + std::to_string(10 + row), small), 1540, baseline,
            gfx::Paint(0xff6b7280));
        canvas.drawTextBlob(page.cache.blob(page.ids[i], mono), 1760, baseline, gfx::Paint(0xff6b7280));
    }
}

void paintTextFrame(benchmark::State& state)
{
    Page page;
    gfx::Bitmap frame = gfx::Bitmap::allocate(1920, 1080);
    {
        gfx::Canvas warmUp(frame);
        paintText(page, warmUp);
    }
    for (auto _ : state) {
        gfx::Canvas canvas(frame);
        paintText(page, canvas);
        benchmark::DoNotOptimize(frame.pixels());
    }
}
BENCHMARK(paintTextFrame)->Unit(benchmark::kMillisecond);

void paintFrame(benchmark::State& state)
{
    Page page;
    gfx::Bitmap frame = gfx::Bitmap::allocate(1920, 1080);
    {
        gfx::Canvas warmUp(frame);
        page.paint(warmUp);
    }
    for (auto _ : state) {
        gfx::Canvas canvas(frame);
        page.paint(canvas);
        benchmark::DoNotOptimize(frame.pixels());
    }
}
BENCHMARK(paintFrame)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
