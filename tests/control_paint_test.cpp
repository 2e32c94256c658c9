// The painting steps of the METER dialog's controls, from their records: what both desktop
// backends draw.

#include "platform/control_paint.h"
#include "platform/custom_controls.h"
#include "platform/windows_api.h"
#include "resources/program_resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>

namespace {

using TNativeSize = TPaintSize;
using namespace PaintColors;

// The METER dialog as records, with no desktop behind it.
class MeterPaint : public testing::Test {
protected:
    void SetUp() override {
        RegisterProgramResources();
        Dialog = CreateDialogFromTemplate("METER", nullptr);
        ASSERT_NE(Dialog, nullptr);
    }
    void TearDown() override { DestroyWindow(Dialog); }

    TPaintSteps Steps(int id, TNativeSize size) {
        return ControlPaintSteps(GetDlgItem(Dialog, id), size, DialogFace);
    }

    HWND Dialog = nullptr;
};

std::vector<TPaintStep> FillsIn(const TPaintSteps& steps, std::uint32_t color) {
    std::vector<TPaintStep> fills;
    std::copy_if(steps.begin(), steps.end(), std::back_inserter(fills),
                 [color](const TPaintStep& step) {
                     return step.Kind == TPaintStep::TKind::Fill && step.Color == color;
                 });
    return fills;
}

struct TGaugeCase {
    int Position;
    int FilledWidth;
};

void PrintTo(const TGaugeCase& row, std::ostream* out) {
    *out << "position " << row.Position;
}

class GaugePaint : public MeterPaint, public testing::WithParamInterface<TGaugeCase> {};

INSTANTIATE_TEST_SUITE_P(Positions, GaugePaint,
                         testing::Values(TGaugeCase{0, 0}, TGaugeCase{1, 1}, TGaugeCase{50, 85},
                                         TGaugeCase{99, 168}, TGaugeCase{100, 170},
                                         TGaugeCase{250, 170}));

// The gauge's border lies around its client area, with the frame; the steps fill the well white and
// then, from the left, its share of 100.
TEST_P(GaugePaint, FillsItsShareOfTheWell) {
    SendMessage(GetDlgItem(Dialog, 101), MeterSetPositionMessage,
                static_cast<WPARAM>(GetParam().Position), 0);
    const TPaintSteps steps = Steps(101, {170, 16});
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.front().Color, RGB(255, 255, 255));
    EXPECT_EQ(steps.front().Rect.Right, 170);
    const auto filled = FillsIn(steps, GaugeFill);
    if (GetParam().FilledWidth == 0) {
        EXPECT_TRUE(filled.empty());
        return;
    }
    ASSERT_EQ(filled.size(), 1u);
    EXPECT_EQ(filled[0].Rect.Left, 0);
    EXPECT_EQ(filled[0].Rect.Right, GetParam().FilledWidth);
    EXPECT_EQ(filled[0].Rect.Bottom, 16);
}

// The status line is flush left and the counter centred, both from the top and wrapped; the
// text is the record's, ampersands and all.
TEST_F(MeterPaint, StaticsDrawTheirTextsOnTheFace) {
    SetWindowText(GetDlgItem(Dialog, 100), "Saving A&B");
    const TPaintSteps status = Steps(100, {300, 14});
    ASSERT_EQ(status.size(), 2u);
    EXPECT_EQ(status[0].Kind, TPaintStep::TKind::Fill);
    EXPECT_EQ(status[0].Color, DialogFace);
    EXPECT_EQ(status[1].Kind, TPaintStep::TKind::Text);
    EXPECT_EQ(status[1].Text, "Saving A&B");
    EXPECT_EQ(status[1].Align, TPaintStep::TAlign::TopLeftWrapped);
    EXPECT_EQ(Steps(102, {300, 14})[1].Align, TPaintStep::TAlign::TopCentreWrapped);
}

// The frame is two grooves of lines only: the controls it encloses are its siblings, so it
// must not paint over the inside.
TEST_F(MeterPaint, ShadeDrawsItsFrameAndLeavesTheInside) {
    const TPaintSteps steps = Steps(-1, {300, 90});
    ASSERT_EQ(steps.size(), 8u);
    for (const TPaintStep& step : steps) {
        const bool line =
            step.Rect.Right - step.Rect.Left == 1 || step.Rect.Bottom - step.Rect.Top == 1;
        EXPECT_TRUE(line);
    }
    EXPECT_EQ(FillsIn(steps, RGB(128, 128, 128)).size(), 4u);
    EXPECT_EQ(FillsIn(steps, RGB(255, 255, 255)).size(), 4u);
    EXPECT_TRUE(PaintsControlClass("borshade"));
    EXPECT_FALSE(PaintsControlClass("Button"));
}

} // namespace
