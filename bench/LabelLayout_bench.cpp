// Laying out a label of 200 code points with word wrap at 300 px in the bundled 16 px font
// (lines, their widths and places, glyph quads, size), against measuring the whole text once
// with the same font in the same run. x_measure is layout time / measure time; the goal is at
// most 5 (goal_x_measure), which wrapping reaches by measuring each line's prefixes only as
// far as the line goes.
#include "testing/TestFonts.h"
#include "widgets/Label.h"

#include "FrameTiming.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace Ovra;

constexpr float kWrapWidth = 300.0f;
constexpr double kGoal = 5.0;

// An interface text of exactly 200 code points, with punctuation, a dash and a number.
utf8string makeText()
{
    std::string text = "Welcome back to the bistro! Today the lunch crowd arrives early, so keep the "
                       "coffee hot and the tables clean - every happy guest tips more, and a full "
                       "house before noon earns a bonus of 250 coins.";
    text.resize(200, '.');
    return utf8string(text);
}

struct Fixture
{
    Fixture()
        : font(Testing::loadFontWithoutImages(std::string(OVRA_SOURCE_DIR) + "/data/fonts/sans16.xml")),
          text(makeText()), label(new Label(0.0f, 0.0f, 0.0f, 0.0f, WrapWord, font))
    {
        label->setMaxWidth(kWrapWidth);
        label->setText(text);
    }

    int frame()
    {
        label->layout();
        return label->getLineCount();
    }
    float handLoop() { return font->measureText(text, 0.0f, Font::MetricRight, 0, -1); }

    std::shared_ptr<BitmapFont> font;
    utf8string text;
    SmartPtr<Label> label;
};

Fixture& fixture()
{
    static Fixture instance;
    return instance;
}

void BM_LabelLayoutWordWrap(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.frame());
    state.counters["lines"] = f.label->getLineCount();
    state.counters["code_points"] = f.text.length();
}
BENCHMARK(BM_LabelLayoutWordWrap);

void BM_MeasureWholeText(benchmark::State& state)
{
    Fixture& f = fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(f.handLoop());
    state.counters["width"] = f.handLoop();
}
BENCHMARK(BM_MeasureWholeText);

void BM_LayoutOverMeasure(benchmark::State& state)
{
    Bench::runFrameOverHandLoop(state, fixture(), "x_measure");
    state.counters["goal_x_measure"] = kGoal;
}
BENCHMARK(BM_LayoutOverMeasure);

} // namespace
