// Recorded painting: device contexts from BeginPaint, brushes, pens and the drawing calls.

#include "platform/window/gdi.hpp"

#include "platform/window/window.hpp"
#include "platform/window/window_internal.hpp"

#include <algorithm>
#include <mutex>
#include <utility>

namespace kiv::platform {

namespace {

// The stock flag is what makes DeleteObject leave the object alone. With dcColour set, FillRect
// ignores the brush's own colour and takes the one held by the device context.
Brush* stockBrush(COLORREF colour, bool dcColour = false, bool hollow = false) {
    auto* brush = new Brush;
    brush->stock = true;
    brush->colour = colour;
    brush->dcColour = dcColour;
    brush->hollow = hollow;
    return brush;
}

Pen* stockPen(COLORREF colour, bool dcColour = false, bool hollow = false) {
    auto* pen = new Pen;
    pen->stock = true;
    pen->colour = colour;
    pen->dcColour = dcColour;
    pen->hollow = hollow;
    return pen;
}

// The stock objects live as long as the process.
struct StockObjects {
    Brush* white = stockBrush(0xFFFFFF);
    Brush* black = stockBrush(0x000000);
    Brush* none = stockBrush(0, false, true);
    Brush* dcBrush = stockBrush(0xFFFFFF, true);
    Brush* buttonFace = stockBrush(0xF0F0F0);
    Pen* whitePen = stockPen(0xFFFFFF);
    Pen* blackPen = stockPen(0x000000);
    Pen* nonePen = stockPen(0, false, true);
    Pen* dcPen = stockPen(0x000000, true);
};

// Built on first use and deliberately never deleted, so no static destructor can take a stock
// object away from a thread that is still painting.
const StockObjects& stock() {
    static const StockObjects* const objects = new StockObjects;
    return *objects;
}

// The smallest rectangle around all the given ones: {0,0,10,10} and {5,5,20,8} give {0,0,20,10}.
// An empty list gives an all-zero rectangle.
RECT boundingRect(const std::vector<RECT>& rects) {
    if (rects.empty()) return RECT{};
    RECT bounds = rects.front();
    for (const RECT& r : rects) {
        bounds.left = std::min(bounds.left, r.left);
        bounds.top = std::min(bounds.top, r.top);
        bounds.right = std::max(bounds.right, r.right);
        bounds.bottom = std::max(bounds.bottom, r.bottom);
    }
    return bounds;
}

// Copies out the records of one kind, keeping the order in which they were drawn.
template <typename Record> std::vector<Record> recordsOf(const std::vector<PaintRecord>& records) {
    std::vector<Record> found;
    for (const PaintRecord& record : records)
        if (const auto* r = std::get_if<Record>(&record)) found.push_back(*r);
    return found;
}

} // namespace

HBRUSH detail::buttonFaceBrush() {
    return stock().buttonFace;
}

std::vector<FillRecord> Painting::fills() const {
    return recordsOf<FillRecord>(records);
}
std::vector<LineRecord> Painting::lines() const {
    return recordsOf<LineRecord>(records);
}
std::vector<TextRecord> Painting::texts() const {
    return recordsOf<TextRecord>(records);
}

// Finds the first exact match. The pointer leads into this painting's records, so it lasts only as
// long as they stay unchanged.
const TextRecord* Painting::findText(std::string_view text) const {
    for (const PaintRecord& record : records)
        if (const auto* r = std::get_if<TextRecord>(&record); r != nullptr && r->text == text) return r;
    return nullptr;
}

// A context starts with a brush and a pen already selected. SelectObject refuses null, so the
// drawing calls can use dc->pen without checking it.
DeviceContext::DeviceContext(Painting recorded)
    : painting(std::move(recorded)), brush(stock().white), pen(stock().blackPen) {}

// Takes over the window's invalid areas and opens a recording for them. It returns nullptr without
// touching the window when the window is unknown or the caller is not on its owner thread. A
// context it returns must go to EndPaint, which stores the recording and frees the context.
HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint) {
    if (paint == nullptr) return nullptr;
    Painting painting;
    bool erase = false;
    {
        detail::WindowSystem& system = detail::windowSystem();
        std::lock_guard lock(system.mutex);
        detail::WindowRecord* window = detail::findWindow(system, hwnd);
        if (window == nullptr || !detail::isOwnerThread(*window)) return nullptr;
        painting.window = hwnd;
        painting.serial = ++window->paintSerial;
        painting.invalidRects = std::move(window->invalid);
        painting.paintRect = boundingRect(painting.invalidRects);
        // A moved-from vector has no guaranteed content, so it is emptied explicitly; areas
        // invalidated from now on belong to the next painting.
        window->invalid.clear();
        // Reads and resets the flag in one step, so each erase request is served by one painting.
        erase = std::exchange(window->eraseNeeded, false);
        ++window->paintsBegun;
    }
    // The lock has ended by now, because the SendMessage below runs a window procedure, which may
    // need the window system itself.
    auto* dc = new DeviceContext(std::move(painting));
    paint->hdc = dc;
    paint->rcPaint = dc->painting.paintRect;
    paint->fErase = 0;
    if (erase) {
        dc->painting.erased = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) != 0;
        // A nonzero answer to WM_ERASEBKGND means the background is done; otherwise fErase tells
        // the painter that erasing is left to it.
        paint->fErase = dc->painting.erased ? 0 : 1;
    }
    return dc;
}

// Hands the finished recording to the window and frees the context, so neither the HDC nor the
// PAINTSTRUCT's copy of it may be used afterwards. If the window has gone meanwhile, the recording
// is dropped but the context is still freed.
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
    if (paint == nullptr || paint->hdc == nullptr) return 0;
    const HDC dc = paint->hdc;
    {
        detail::WindowSystem& system = detail::windowSystem();
        std::lock_guard lock(system.mutex);
        if (detail::WindowRecord* window = detail::findWindow(system, hwnd))
            window->lastPainting = std::move(dc->painting);
    }
    // Raised only after the painting is stored, so that whoever notices the new count does not
    // find the previous painting.
    ++detail::paintingGeneration;
    delete dc;
    return 1;
}

HBRUSH CreateSolidBrush(COLORREF colour) {
    auto* brush = new Brush;
    brush->colour = colour;
    return brush;
}

HPEN CreatePen(int /*style*/, int width, COLORREF colour) {
    auto* pen = new Pen;
    pen->colour = colour;
    pen->width = width;
    return pen;
}

// Stock objects report success but stay alive, since all contexts share them. Other objects are
// freed at once, so none may still be selected into a context that will draw with it.
BOOL DeleteObject(HGDIOBJ object) {
    if (object == nullptr || object->stock) return object != nullptr ? 1 : 0;
    delete object;
    return 1;
}

HGDIOBJ GetStockObject(int which) {
    const StockObjects& s = stock();
    switch (which) {
    case WHITE_BRUSH:
        return s.white;
    case BLACK_BRUSH:
        return s.black;
    case NULL_BRUSH:
        return s.none;
    case DC_BRUSH:
        return s.dcBrush;
    case WHITE_PEN:
        return s.whitePen;
    case BLACK_PEN:
        return s.blackPen;
    case NULL_PEN:
        return s.nonePen;
    case DC_PEN:
        return s.dcPen;
    default:
        return nullptr;
    }
}

// Brush and pen have separate slots; the object's type picks the slot, and the previous occupant
// is returned so that the caller can select it again.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (dc == nullptr || object == nullptr) return nullptr;
    if (auto* brush = dynamic_cast<Brush*>(object)) return std::exchange(dc->brush, brush);
    if (auto* pen = dynamic_cast<Pen*>(object)) return std::exchange(dc->pen, pen);
    return nullptr;
}

// The colour is fixed at the time of the call, so a later SetDCBrushColor does not change fills
// already recorded. A hollow brush records nothing yet counts as success.
int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    if (dc == nullptr || rect == nullptr || brush == nullptr) return 0;
    if (!brush->hollow)
        dc->painting.records.emplace_back(
            FillRecord{*rect, brush->dcColour ? dc->dcBrushColour : brush->colour});
    return 1;
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* previous) {
    if (dc == nullptr) return 0;
    if (previous != nullptr) *previous = dc->position;
    dc->position = POINT{x, y};
    return 1;
}

BOOL LineTo(HDC dc, int x, int y) {
    if (dc == nullptr) return 0;
    const POINT to{x, y};
    if (!dc->pen->hollow)
        dc->painting.records.emplace_back(
            LineRecord{dc->position, to, dc->pen->dcColour ? dc->dcPenColour : dc->pen->colour});
    // The position moves even when a hollow pen records no line, so a chain of LineTo calls keeps
    // its shape.
    dc->position = to;
    return 1;
}

// Stores a copy of the text with the colours and background mode of this moment; later changes to
// the context affect only later texts.
BOOL TextOut(HDC dc, int x, int y, std::string_view text) {
    if (dc == nullptr) return 0;
    dc->painting.records.emplace_back(
        TextRecord{POINT{x, y}, std::string(text), dc->textColour, dc->backColour, dc->backMode});
    return 1;
}

// Like the setters below, returns the former value so that the caller can restore it. The 0 for a
// null context is also the value of black.
COLORREF SetTextColor(HDC dc, COLORREF colour) {
    return dc != nullptr ? std::exchange(dc->textColour, colour) : 0;
}
COLORREF SetBkColor(HDC dc, COLORREF colour) {
    return dc != nullptr ? std::exchange(dc->backColour, colour) : 0;
}
int SetBkMode(HDC dc, int mode) {
    return dc != nullptr ? std::exchange(dc->backMode, mode) : 0;
}
COLORREF SetDCBrushColor(HDC dc, COLORREF colour) {
    return dc != nullptr ? std::exchange(dc->dcBrushColour, colour) : 0;
}
COLORREF SetDCPenColor(HDC dc, COLORREF colour) {
    return dc != nullptr ? std::exchange(dc->dcPenColour, colour) : 0;
}

} // namespace kiv::platform
