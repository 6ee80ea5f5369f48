/*
 * Replays the recorded paintings of a window and its children through cairo. renderWindow draws
 * the window's own record first, then walks down the tree of visible children, moving the origin
 * and clipping to each child's rectangle. The records are copies fetched one window at a time, so
 * windows that change during a render can appear in different states. Text drawing and text
 * measuring share one font setup, which keeps measured widths in step with the picture.
 */
#include "platform/window/render.hpp"

#include "platform/window/inspect.hpp"
#include "platform/window/window.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <variant>

namespace kiv::platform {

namespace {

constexpr double fontSize = 12.0;

void selectFont(cairo_t* cr) {
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, fontSize);
}

void setColour(cairo_t* cr, COLORREF colour) {
    // A COLORREF holds red in its lowest byte, then green, then blue. 0xFF8000 therefore gives red
    // 0, green 128/255 and blue 1.
    cairo_set_source_rgb(cr, (colour & 0xFF) / 255.0, ((colour >> 8) & 0xFF) / 255.0, ((colour >> 16) & 0xFF) / 255.0);
}

void drawFill(cairo_t* cr, const FillRecord& fill) {
    setColour(cr, fill.colour);
    // Right and bottom lie just outside the rectangle: left 10 and right 30 fill 20 pixels,
    // columns 10 to 29.
    cairo_rectangle(cr, fill.rect.left, fill.rect.top, fill.rect.right - fill.rect.left,
                    fill.rect.bottom - fill.rect.top);
    cairo_fill(cr);
}

// A Win32 line covers the pixels from its start up to, not including, its end.
void drawLine(cairo_t* cr, const LineRecord& line) {
    setColour(cr, line.colour);
    // Straight lines are filled as rectangles so that they cover whole pixels without smoothing.
    // From (2, 5) to (10, 5) the width is 8 and the height, raised from 0, is 1.
    if (line.from.y == line.to.y || line.from.x == line.to.x) {
        const int left = std::min(line.from.x, line.to.x), top = std::min(line.from.y, line.to.y);
        const int width = std::max(1, std::abs(line.to.x - line.from.x));
        const int height = std::max(1, std::abs(line.to.y - line.from.y));
        cairo_rectangle(cr, left, top, width, height);
        cairo_fill(cr);
        return;
    }
    cairo_set_line_width(cr, 1.0);
    // Cairo's whole coordinates lie on the edges between pixels, so half a pixel is added to run
    // the line through pixel centres.
    cairo_move_to(cr, line.from.x + 0.5, line.from.y + 0.5);
    cairo_line_to(cr, line.to.x + 0.5, line.to.y + 0.5);
    cairo_stroke(cr);
}

// Needs the font that selectFont has set on the context.
void drawText(cairo_t* cr, const TextRecord& text) {
    cairo_font_extents_t font;
    cairo_font_extents(cr, &font);
    if (text.backMode == OPAQUE) {
        cairo_text_extents_t extents;
        cairo_text_extents(cr, text.text.c_str(), &extents);
        setColour(cr, text.backColour);
        cairo_rectangle(cr, text.at.x, text.at.y, extents.x_advance, font.height);
        cairo_fill(cr);
    }
    setColour(cr, text.textColour);
    // The record gives the top of the text but cairo places the baseline. With an ascent of 11,
    // text recorded at y 20 gets its baseline at 31.
    cairo_move_to(cr, text.at.x, text.at.y + font.ascent);
    cairo_show_text(cr, text.text.c_str());
}

// Order matters: later records paint over earlier ones. Each record holds exactly one of the three
// kinds, so one branch runs.
void drawPainting(cairo_t* cr, const Painting& painting) {
    for (const PaintRecord& record : painting.records) {
        if (const auto* fill = std::get_if<FillRecord>(&record)) drawFill(cr, *fill);
        if (const auto* line = std::get_if<LineRecord>(&record)) drawLine(cr, *line);
        if (const auto* text = std::get_if<TextRecord>(&record)) drawText(cr, *text);
    }
}

void drawChildren(cairo_t* cr, HWND parent) {
    for (const HWND child : childWindows(parent)) {
        const std::optional<WindowSnapshot> state = windowSnapshot(child);
        // The child may have been destroyed since childWindows listed it. Skipping a hidden child
        // skips its whole subtree.
        if (!state || !state->visible) continue;
        cairo_save(cr);
        cairo_translate(cr, state->rect.left, state->rect.top);
        cairo_rectangle(cr, 0, 0, state->rect.right - state->rect.left, state->rect.bottom - state->rect.top);
        // Records are not clipped when made, so this keeps a child inside its rectangle. Clips
        // intersect, so a grandchild stays inside both, and cairo_restore undoes clip and origin
        // before the next sibling.
        cairo_clip(cr);
        if (const std::optional<Painting> painting = lastPainting(child)) drawPainting(cr, *painting);
        drawChildren(cr, child);
        cairo_restore(cr);
    }
}

} // namespace

void renderWindow(cairo_t* cr, HWND window) {
    cairo_save(cr);
    selectFont(cr);
    cairo_set_source_rgb(cr, 0, 0, 0); // the class background of the main window
    cairo_paint(cr);
    if (const std::optional<Painting> painting = lastPainting(window)) drawPainting(cr, *painting);
    drawChildren(cr, window);
    cairo_restore(cr);
}

double renderedTextWidth(const std::string& text) {
    // Cairo measures text only through a context, so a surface of one pixel serves; nothing is
    // drawn on it.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
    cairo_t* cr = cairo_create(surface);
    selectFont(cr);
    cairo_text_extents_t extents;
    cairo_text_extents(cr, text.c_str(), &extents);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return extents.x_advance;
}

bool writeWindowPng(HWND window, const std::string& nativePath) {
    const std::optional<WindowSnapshot> state = windowSnapshot(window);
    if (!state) return false;
    RECT client{};
    GetClientRect(window, &client);
    // A client rectangle starts at (0, 0), so its right and bottom are the width and height of the
    // image.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, client.right, client.bottom);
    cairo_t* cr = cairo_create(surface);
    renderWindow(cr, window);
    cairo_destroy(cr);
    const std::string temporary = nativePath + ".tmp";
    // The rename runs only after a complete write, so a failed write leaves the old picture in
    // place.
    const bool written = cairo_surface_write_to_png(surface, temporary.c_str()) == CAIRO_STATUS_SUCCESS &&
                         std::rename(temporary.c_str(), nativePath.c_str()) == 0;
    cairo_surface_destroy(surface);
    if (!written) std::remove(temporary.c_str());
    return written;
}

} // namespace kiv::platform
