// The built-in controls: "button" (check box or push button) and "Edit" (a single-line
// edit box). Like Win32's controls they keep their text and check state, ask their parent
// for colours when they paint (WM_CTLCOLOREDIT, WM_CTLCOLORSTATIC, WM_CTLCOLORBTN), and
// tell nobody about typing: the program reads an edit box's text when it wants it.

#include "platform/unicode.hpp"
#include "platform/window/window.hpp"
#include "platform/window/window_internal.hpp"

#include <algorithm>

namespace kiv::platform::detail {

namespace {

constexpr COLORREF greyText = 0x6D6D6D; // COLOR_GRAYTEXT
constexpr COLORREF frameColour = 0x7A7A7A;
constexpr COLORREF pushFace = 0xE1E1E1;
constexpr COLORREF defaultFrame = 0xD77800; // the blue frame of a default push button
constexpr int nominalCharWidth = 7;         // for centring a caption; nothing is measured here
constexpr int nominalTextHeight = 16;

// What a control needs to paint itself, read in one go.
struct ControlLook {
    HWND parent = nullptr;
    DWORD style = 0;
    std::string text;
    WPARAM check = BST_UNCHECKED;
    int width = 0;
    int height = 0;
    bool enabled = true;
};

ControlLook readLook(HWND hwnd) {
    WindowSystem& system = windowSystem();
    std::lock_guard lock(system.mutex);
    ControlLook look;
    if (const WindowRecord* window = findWindow(system, hwnd)) {
        look.parent = window->parent;
        look.style = window->style;
        look.text = window->text;
        look.check = window->check;
        look.width = window->rect.right - window->rect.left;
        look.height = window->rect.bottom - window->rect.top;
        look.enabled = (window->style & WS_DISABLED) == 0;
    }
    return look;
}

bool isCheckBox(DWORD style) {
    return (style & BS_TYPEMASK) == BS_CHECKBOX;
}

// The parent's brush for the control; the parent also sets the text colours on `dc`.
HBRUSH colourFromParent(HWND hwnd, const ControlLook& look, HDC dc, UINT message) {
    LRESULT brush = look.parent != nullptr ? SendMessage(look.parent, message, reinterpret_cast<WPARAM>(dc),
                                                         reinterpret_cast<LPARAM>(hwnd))
                                           : 0;
    if (brush == 0)
        brush = DefWindowProc(hwnd, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd));
    return reinterpret_cast<HBRUSH>(brush);
}

void drawFrame(HDC dc, const RECT& r, COLORREF colour) {
    SelectObject(dc, GetStockObject(DC_PEN));
    SetDCPenColor(dc, colour);
    MoveToEx(dc, r.left, r.top, nullptr);
    LineTo(dc, r.right - 1, r.top);
    LineTo(dc, r.right - 1, r.bottom - 1);
    LineTo(dc, r.left, r.bottom - 1);
    LineTo(dc, r.left, r.top);
}

void paintCheckBox(HWND hwnd, HDC dc, const ControlLook& look) {
    const HBRUSH background = colourFromParent(hwnd, look, dc, WM_CTLCOLORSTATIC);
    const RECT whole{0, 0, look.width, look.height};
    FillRect(dc, &whole, background);
    const int side = std::min(13, std::min(look.width, look.height));
    const RECT box{0, 0, side, side};
    SetDCBrushColor(dc, look.enabled ? 0xFFFFFF : 0xF0F0F0);
    FillRect(dc, &box, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    const COLORREF ink = look.enabled ? 0x333333 : 0xBCBCBC;
    drawFrame(dc, box, ink);
    if (look.check == BST_CHECKED) {
        MoveToEx(dc, 2, side / 2, nullptr);
        LineTo(dc, side / 2 - 1, side - 3);
        LineTo(dc, side - 3, 2);
    }
    if (!look.text.empty()) {
        if (!look.enabled) SetTextColor(dc, greyText);
        TextOut(dc, side + 4, 0, look.text);
    }
}

void paintPushButton(HWND hwnd, HDC dc, const ControlLook& look) {
    colourFromParent(hwnd, look, dc,
                     WM_CTLCOLORBTN); // push buttons ignore the brush, as themed Win32 buttons do
    const RECT whole{0, 0, look.width, look.height};
    SetDCBrushColor(dc, look.enabled ? pushFace : 0xCCCCCC);
    FillRect(dc, &whole, static_cast<HBRUSH>(GetStockObject(DC_BRUSH)));
    const bool isDefault = (look.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    drawFrame(dc, whole, look.enabled && isDefault ? defaultFrame : 0xADADAD);
    const int textWidth = static_cast<int>(utf8ToUtf16(look.text).size()) * nominalCharWidth;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, look.enabled ? 0x000000 : 0x838383);
    TextOut(dc, std::max(0, (look.width - textWidth) / 2), std::max(0, (look.height - nominalTextHeight) / 2),
            look.text);
}

void paintButton(HWND hwnd) {
    const ControlLook look = readLook(hwnd);
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(hwnd, &paint);
    if (dc == nullptr) return;
    if (isCheckBox(look.style))
        paintCheckBox(hwnd, dc, look);
    else
        paintPushButton(hwnd, dc, look);
    EndPaint(hwnd, &paint);
}

void paintEdit(HWND hwnd) {
    const ControlLook look = readLook(hwnd);
    PAINTSTRUCT paint;
    const HDC dc = BeginPaint(hwnd, &paint);
    if (dc == nullptr) return;
    // A disabled edit box asks for the colours of a static control, as in Win32.
    const HBRUSH background =
        colourFromParent(hwnd, look, dc, look.enabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC);
    const RECT whole{0, 0, look.width, look.height};
    FillRect(dc, &whole, background);
    if ((look.style & WS_BORDER) != 0) drawFrame(dc, whole, frameColour);
    if (!look.enabled) SetTextColor(dc, greyText);
    TextOut(dc, 2, 1, look.text);
    EndPaint(hwnd, &paint);
}

void removeLastCharacter(std::string& text) {
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80)
        text.pop_back();
    if (!text.empty()) text.pop_back();
}

// One UTF-16 unit typed into an edit box: printable characters are added, a backspace
// removes the last character; Enter, Tab, Escape and other control characters are no
// text for a single-line box and change nothing.
void typeUnit(HWND hwnd, WPARAM unit) {
    WindowSystem& system = windowSystem();
    std::lock_guard lock(system.mutex);
    WindowRecord* window = findWindow(system, hwnd);
    if (window == nullptr) return;
    if (unit == VK_BACK) {
        removeLastCharacter(window->text);
    } else if (unit < 0x20 || unit == 0x7F || unit > 0xFFFF) {
        return;
    } else if (unit >= 0xD800 && unit <= 0xDBFF) {
        window->pendingHighSurrogate = static_cast<char16_t>(unit);
        return;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (window->pendingHighSurrogate == 0) return;
        const char16_t pair[] = {window->pendingHighSurrogate, static_cast<char16_t>(unit)};
        window->text += utf16ToUtf8(std::u16string_view(pair, 2));
    } else {
        window->text += utf16ToUtf8(std::u16string(1, static_cast<char16_t>(unit)));
    }
    window->pendingHighSurrogate = 0;
    invalidateLocked(system, *window, nullptr, true);
}

} // namespace

LRESULT buttonProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case BM_SETCHECK:
    case BM_GETCHECK: {
        WindowSystem& system = windowSystem();
        std::lock_guard lock(system.mutex);
        WindowRecord* window = findWindow(system, hwnd);
        if (window == nullptr || !isCheckBox(window->style)) return 0; // push buttons have no check
        if (message == BM_GETCHECK) return static_cast<LRESULT>(window->check);
        if (window->check != wParam) {
            window->check = wParam;
            invalidateLocked(system, *window, nullptr, true);
        }
        return 0;
    }
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, 1);
        return result;
    }
    case WM_PAINT:
        paintButton(hwnd);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

LRESULT editProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_CHAR:
        typeUnit(hwnd, wParam);
        return 0;
    case WM_SETTEXT: {
        const LRESULT result = DefWindowProc(hwnd, message, wParam, lParam);
        InvalidateRect(hwnd, nullptr, 1);
        return result;
    }
    case WM_PAINT:
        paintEdit(hwnd);
        return 0;
    default:
        return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

void registerBuiltInClasses(WindowSystem& system) {
    system.classes.push_back(WindowClass{"button", 0, buttonProcedure, nullptr, nullptr});
    system.classes.push_back(WindowClass{"Edit", 0, editProcedure, nullptr, nullptr});
}

} // namespace kiv::platform::detail
