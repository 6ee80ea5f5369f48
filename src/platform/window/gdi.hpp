#pragma once
// Painting in the headless window system, as Win32's gdi32 offers it: solid brushes and
// pens that hold a COLORREF, a device context from BeginPaint, and drawing calls that are
// recorded instead of drawn. EndPaint keeps the record as the window's last painting
// (inspect.hpp), so tests can check what a window painted and a renderer can draw it.
// Records are not clipped; the painting keeps the invalid rectangles that Win32 would
// clip to. A device context is used on the painting thread only.

#include "platform/window/win_types.hpp"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kiv::platform {

struct GdiObject {
    virtual ~GdiObject() = default;
    bool stock = false; // stock objects are never deleted
};

struct Brush : GdiObject {
    COLORREF colour = 0;
    bool dcColour = false; // the DC_BRUSH: takes the device context's brush colour
    bool hollow = false;   // the NULL_BRUSH: paints nothing
};

struct Pen : GdiObject {
    COLORREF colour = 0;
    int width = 1;
    bool dcColour = false;
    bool hollow = false;
};

struct FillRecord {
    RECT rect;
    COLORREF colour = 0;
    friend bool operator==(const FillRecord&, const FillRecord&) = default;
};

struct LineRecord {
    POINT from;
    POINT to;
    COLORREF colour = 0;
    friend bool operator==(const LineRecord&, const LineRecord&) = default;
};

struct TextRecord {
    POINT at;
    std::string text;
    COLORREF textColour = 0;
    COLORREF backColour = 0;
    int backMode = OPAQUE; // TRANSPARENT or OPAQUE
    friend bool operator==(const TextRecord&, const TextRecord&) = default;
};

using PaintRecord = std::variant<FillRecord, LineRecord, TextRecord>;

// One BeginPaint ... EndPaint of a window.
struct Painting {
    HWND window = nullptr;
    unsigned long serial = 0;         // 1 for the window's first painting, then counting
    RECT paintRect;                   // rcPaint: the bounding rectangle of the invalid region
    std::vector<RECT> invalidRects;   // the rectangles invalidated since the previous painting
    bool erased = false;              // the background was erased (WM_ERASEBKGND handled)
    std::vector<PaintRecord> records; // in drawing order

    std::vector<FillRecord> fills() const;
    std::vector<LineRecord> lines() const;
    std::vector<TextRecord> texts() const;
    // The first text drawn with exactly this content; nullptr when none.
    const TextRecord* findText(std::string_view text) const;
};

class DeviceContext {
public:
    explicit DeviceContext(Painting painting);

    Painting painting;
    COLORREF textColour = 0x000000;
    COLORREF backColour = 0xFFFFFF;
    int backMode = OPAQUE;
    COLORREF dcBrushColour = 0xFFFFFF;
    COLORREF dcPenColour = 0x000000;
    HBRUSH brush;
    HPEN pen;
    POINT position;
};

HDC BeginPaint(HWND hwnd, PAINTSTRUCT* paint);
BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint);

HBRUSH CreateSolidBrush(COLORREF colour);
HPEN CreatePen(int style, int width, COLORREF colour);
BOOL DeleteObject(HGDIOBJ object);
HGDIOBJ GetStockObject(int which);
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object); // the previous object of that kind

int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
BOOL MoveToEx(HDC dc, int x, int y, POINT* previous);
BOOL LineTo(HDC dc, int x, int y); // with the selected pen, from the current position
BOOL TextOut(HDC dc, int x, int y, std::string_view text);

COLORREF SetTextColor(HDC dc, COLORREF colour); // each returns the previous setting
COLORREF SetBkColor(HDC dc, COLORREF colour);
int SetBkMode(HDC dc, int mode);
COLORREF SetDCBrushColor(HDC dc, COLORREF colour);
COLORREF SetDCPenColor(HDC dc, COLORREF colour);

} // namespace kiv::platform
