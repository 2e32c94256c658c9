// The record side's painting steps carried out with GDI: rectangles filled with the DC brush,
// texts drawn with DrawTextW, never with prefix characters, so that an ampersand in a text
// shows as itself.

#include "platform/win32/system_side.h"

namespace win32native {

namespace {

RECT RectOf(const TNativeRect& rect) {
    return {rect.Left, rect.Top, rect.Right, rect.Bottom};
}

UINT TextFormat(TPaintStep::TAlign align) {
    switch (align) {
    case TPaintStep::TAlign::TopCentreWrapped:
        return DT_CENTER | DT_TOP | DT_WORDBREAK | DT_NOPREFIX;
    case TPaintStep::TAlign::Centred:
        return DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
    case TPaintStep::TAlign::TopLeftWrapped:
        break;
    }
    return DT_LEFT | DT_TOP | DT_WORDBREAK | DT_NOPREFIX;
}

void DrawStep(HDC dc, const TPaintStep& step, int& saved) {
    RECT rect = RectOf(step.Rect);
    switch (step.Kind) {
    case TPaintStep::TKind::Fill:
        SetDCBrushColor(dc, step.Color);
        FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        break;
    case TPaintStep::TKind::Text: {
        std::wstring text = ShownUtf16(step.Text);
        SetTextColor(dc, step.Color);
        SetBkMode(dc, TRANSPARENT);
        DrawTextW(dc, text.data(), static_cast<int>(text.size()), &rect, TextFormat(step.Align));
        break;
    }
    case TPaintStep::TKind::Clip:
        saved = SaveDC(dc);
        IntersectClipRect(dc, rect.left, rect.top, rect.right, rect.bottom);
        break;
    case TPaintStep::TKind::Unclip:
        if (saved != 0) {
            RestoreDC(dc, saved);
            saved = 0;
        }
        break;
    }
}

} // namespace

void PaintFromSteps(HDC dc, const TPaintSteps& steps, HFONT font) {
    const int outer = SaveDC(dc);
    if (font != nullptr) {
        SelectObject(dc, font);
    }
    int saved = 0;
    for (const TPaintStep& step : steps) {
        DrawStep(dc, step, saved);
    }
    RestoreDC(dc, outer);
}

} // namespace win32native
