/*
 * Checks painting by its records rather than by pixels. InvalidateRect marks areas, the message
 * loop turns them into WM_PAINT, and what the window procedure draws between BeginPaint and
 * EndPaint can be read back as the Painting from lastPainting. A new window has a first painting
 * of its own, so tests pump until idle before they invalidate anything.
 */
#include "platform/window/gdi.hpp"
#include "platform/window/inspect.hpp"
#include "platform/window/testing.hpp"
#include "platform/window/window.hpp"
#include "support/test_window.hpp"

#include <gtest/gtest.h>

namespace kiv::platform {
namespace {

using test::TestWindow;

constexpr RECT infoBand{0, 28, 880, 112};
constexpr RECT statusBand{0, 448, 880, 476};
// A COLORREF holds blue, green and red from the high byte to the low one: 0xFFCC99 is red 99,
// green CC, blue FF, and 0x00FFFF is red plus green.
constexpr COLORREF lime = 0x32CD32;
constexpr COLORREF yellow = 0x00FFFF;
constexpr COLORREF lightBlue = 0xFFCC99;

class PaintTest : public ::testing::Test {
protected:
    void SetUp() override { resetWindowSystem(); }
    void TearDown() override { resetWindowSystem(); }
};

// Paints a status band the way the panel does: a lime fill, a white line, a yellow text.
std::optional<LRESULT> paintStatus(HWND hwnd, UINT message, WPARAM, LPARAM) {
    if (message != WM_PAINT) return std::nullopt;
    // Static, so the brush and the pen are created at the first painting and reused by later ones
    // instead of piling up.
    static const HBRUSH limeBrush = CreateSolidBrush(lime);
    static const HPEN whitePen = CreatePen(PS_SOLID, 1, 0xFFFFFF);
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(hwnd, &paint);
    FillRect(dc, &statusBand, limeBrush);
    SelectObject(dc, whitePen);
    // MoveToEx only sets the start point; LineTo draws from there, so the record holds both ends.
    MoveToEx(dc, 0, 392, nullptr);
    LineTo(dc, 880, 392);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, yellow);
    TextOut(dc, 3, 455, "Close window button clicked, closing SKVN_P3D ...");
    EndPaint(hwnd, &paint);
    return 0;
}

TEST_F(PaintTest, InvalidatedBandsGiveOnePaintOnceNoOtherMessageWaits) {
    const TestWindow window(paintStatus);
    pumpUntilIdle(); // the first painting of the new window
    ASSERT_EQ(lastPainting(window.handle())->serial, 1u);

    // The status band is invalidated twice, with a posted message and the info band in between.
    // The repeated one adds nothing: invalidRects lists each band once, in the order they first
    // came.
    InvalidateRect(window.handle(), &statusBand, true);
    PostMessage(window.handle(), WM_APP + 4, 0, 0);
    InvalidateRect(window.handle(), &infoBand, true);
    InvalidateRect(window.handle(), &statusBand, true);

    MSG msg;
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_APP + 4u) << "posted messages come before WM_PAINT";
    ASSERT_TRUE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, WM_PAINT);
    EXPECT_EQ(msg.hwnd, window.handle());
    // Runs paintStatus, whose BeginPaint validates the area, so no further WM_PAINT is waiting
    // afterwards.
    DispatchMessage(&msg);
    EXPECT_FALSE(PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) << "both bands were painted in one go";

    const Painting painting = *lastPainting(window.handle());
    EXPECT_EQ(painting.serial, 2u);
    EXPECT_EQ(painting.invalidRects, (std::vector<RECT>{statusBand, infoBand}));
    // The smallest rectangle around both bands: top 28 from the info band, bottom 476 from the
    // status band. It includes the strip from 112 to 448 that nobody invalidated.
    EXPECT_EQ(painting.paintRect, (RECT{0, 28, 880, 476}));
    EXPECT_TRUE(painting.erased);
    // The class background erases the invalid area first, then comes what the procedure drew.
    EXPECT_EQ(painting.fills(),
              (std::vector<FillRecord>{{RECT{0, 28, 880, 476}, TestWindow::background}, {statusBand, lime}}));
    EXPECT_EQ(painting.lines(), (std::vector<LineRecord>{{POINT{0, 392}, POINT{880, 392}, 0xFFFFFF}}));
    const TextRecord* text = painting.findText("Close window button clicked, closing SKVN_P3D ...");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->at, (POINT{3, 455}));
    EXPECT_EQ(text->textColour, yellow);
    EXPECT_EQ(text->backMode, TRANSPARENT);
}

TEST_F(PaintTest, InvalidationWithoutEraseSkipsTheBackgroundAndOutsideTheWindowIsIgnored) {
    const TestWindow window(paintStatus);
    pumpUntilIdle();
    InvalidateRect(window.handle(), &statusBand, false);
    // The client area is 880 wide, so a rectangle from 900 on misses it. Its erase flag is dropped
    // with it, or erased would be true below.
    const RECT outside{900, 0, 950, 20};
    InvalidateRect(window.handle(), &outside, true);
    pumpUntilIdle();
    const Painting painting = *lastPainting(window.handle());
    EXPECT_FALSE(painting.erased);
    EXPECT_EQ(painting.invalidRects, (std::vector<RECT>{statusBand}));
    EXPECT_EQ(painting.fills(), (std::vector<FillRecord>{{statusBand, lime}}));
}

TEST_F(PaintTest, HiddenWindowsPaintWhenShownAndUpdateWindowPaintsAtOnce) {
    // The style lacks WS_VISIBLE, so the window starts hidden.
    const TestWindow window(paintStatus, WS_CAPTION | WS_SYSMENU);
    pumpUntilIdle();
    EXPECT_FALSE(lastPainting(window.handle()).has_value()) << "a hidden window is not painted";
    // ShowWindow returns whether the window was visible before, hence false.
    EXPECT_FALSE(ShowWindow(window.handle(), SW_SHOW));
    EXPECT_TRUE(IsWindowVisible(window.handle()));
    EXPECT_TRUE(UpdateWindow(window.handle()));
    EXPECT_EQ(lastPainting(window.handle())->paintRect, (RECT{0, 0, 880, 476})); // the client area
    MSG msg;
    // UpdateWindow has painted without the message loop, so no WM_PAINT is left in the queue.
    EXPECT_FALSE(PeekMessage(&msg, window.handle(), WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(PaintTest, AProcedureThatDoesNotPaintIsValidatedOnce) {
    int paints = 0;
    // The procedure answers WM_PAINT without BeginPaint, the call that normally validates the
    // area. On Windows the message would then keep coming; here the pump must become idle after a
    // single one.
    const TestWindow window([&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT) return std::nullopt;
        ++paints;
        return 0;
    });
    EXPECT_EQ(pumpUntilIdle(), std::nullopt);
    EXPECT_EQ(paints, 1);
}

TEST_F(PaintTest, DeviceContextColoursAndStockObjects) {
    const TestWindow window([](HWND hwnd, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (message != WM_PAINT) return std::nullopt;
        PAINTSTRUCT paint;
        const HDC dc = BeginPaint(hwnd, &paint);
        const RECT box{397, 30, 425, 112};
        SetDCBrushColor(dc, lime);
        FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
        // The null brush fills nothing, so the lime fill before it remains the last one on record.
        FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));
        // With the null pen LineTo draws nothing but still moves the position. That is why the
        // only recorded line starts at 10, 10, where the black one begins.
        SelectObject(dc, GetStockObject(NULL_PEN));
        LineTo(dc, 10, 10);
        SelectObject(dc, GetStockObject(BLACK_PEN));
        LineTo(dc, 20, 10);
        TextOut(dc, 398, 63, "Sim");
        EndPaint(hwnd, &paint);
        return 0;
    });
    pumpUntilIdle();
    const Painting painting = *lastPainting(window.handle());
    EXPECT_EQ(painting.fills().back(), (FillRecord{RECT{397, 30, 425, 112}, lime}));
    EXPECT_EQ(painting.lines(), (std::vector<LineRecord>{{POINT{10, 10}, POINT{20, 10}, 0x000000}}));
    // A device context starts with black text on an opaque white background.
    EXPECT_EQ(*painting.findText("Sim"), (TextRecord{POINT{398, 63}, "Sim", 0x000000, 0xFFFFFF, OPAQUE}));

    // RGB puts red in the lowest byte, so pure red is 0x0000FF.
    const HBRUSH brush = CreateSolidBrush(RGB(0xFF, 0x00, 0x00));
    EXPECT_EQ(brush->colour, 0x0000FFu);
    EXPECT_TRUE(DeleteObject(brush));
    // Deleting a stock object reports success but changes nothing.
    EXPECT_TRUE(DeleteObject(GetStockObject(WHITE_BRUSH)));
    EXPECT_EQ(static_cast<Brush*>(GetStockObject(WHITE_BRUSH))->colour, 0xFFFFFFu) << "stock objects stay";
}

// The panel's answer to its controls: opaque light blue text background, the DC brush.
std::optional<LRESULT> colourControls(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message != WM_CTLCOLOREDIT && message != WM_CTLCOLORSTATIC) return std::nullopt;
    // For these messages wParam carries the control's device context. The colours set on it apply
    // to the control's text, and the returned brush fills its background.
    const HDC dc = reinterpret_cast<HDC>(wParam);
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, lightBlue);
    return reinterpret_cast<LRESULT>(GetStockObject(DC_BRUSH));
}

TEST_F(PaintTest, ControlsPaintWithTheColoursTheirParentGives) {
    const TestWindow window(colourControls);
    // For a child window the menu argument carries the control's id. The 34 by 16 box paints in
    // its own coordinates, so its fill starts at 0, 0 and not at 217, 231.
    const HWND edit = CreateWindowEx(0, "Edit", "40", WS_CHILD | WS_VISIBLE | WS_BORDER, 217, 231, 34, 16,
                                     window.handle(), controlIdAsMenu(32818), nullptr, nullptr);
    const HWND checkBox = CreateWindowEx(0, "button", "", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, 323, 233, 12,
                                         12, window.handle(), controlIdAsMenu(32819), nullptr, nullptr);
    pumpUntilIdle();
    const Painting editPainting = *lastPainting(edit);
    // colourControls returns the DC brush without setting its colour, so the fill is white while
    // the text background is light blue.
    EXPECT_EQ(editPainting.fills().front(), (FillRecord{RECT{0, 0, 34, 16}, 0xFFFFFF}))
        << "the stock DC brush keeps its default colour";
    EXPECT_EQ(*editPainting.findText("40"), (TextRecord{POINT{2, 1}, "40", 0x000000, lightBlue, OPAQUE}));
    EXPECT_EQ(window.received(WM_CTLCOLOREDIT).size(), 1u);
    EXPECT_EQ(window.received(WM_CTLCOLORSTATIC).size(), 1u) << "check boxes ask as static controls";

    // Disabled, the box asks as a static control and writes grey; a check draws the tick.
    EnableWindow(edit, false);
    SendMessage(checkBox, BM_SETCHECK, BST_CHECKED, 0);
    // The check is set at once, but the repaint waits for the pump, so this still counts the lines
    // of the unchecked box.
    const std::size_t uncheckedLines = lastPainting(checkBox)->lines().size();
    pumpUntilIdle();
    // One request came from the first painting of the check box; the disabled edit and the
    // repainted check box add one each.
    EXPECT_EQ(window.received(WM_CTLCOLORSTATIC).size(), 3u);
    EXPECT_EQ(lastPainting(edit)->findText("40")->textColour, 0x6D6D6Du);
    // The tick consists of two lines.
    EXPECT_EQ(lastPainting(checkBox)->lines().size(), uncheckedLines + 2);

    SetWindowText(edit, "41");
    pumpUntilIdle();
    EXPECT_NE(lastPainting(edit)->findText("41"), nullptr) << "a new text repaints the box";
}

} // namespace
} // namespace kiv::platform
