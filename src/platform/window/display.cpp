#include "platform/window/display.hpp"

#include "platform/unicode.hpp"
#include "platform/window/inspect.hpp"
#include "platform/window/render.hpp"
#include "platform/window/window.hpp"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtk/gtk.h>

namespace kiv::platform {

namespace {

struct Display {
    HWND window = nullptr;
    std::string snapshotPath;  // empty: no snapshot
    unsigned long shownPaintings = 0;
    GtkWidget* screenWindow = nullptr;  // nullptr: no screen
    GtkWidget* area = nullptr;
    HWND focus = nullptr;  // the edit box that takes the keyboard
    RECT shownRect{};
    bool shownTopmost = false;
    bool shownVisible = false;
};

// The display lives on the window's thread alone.
Display display;

std::optional<WindowSnapshot> controlAt(int x, int y) {
    for (const HWND child : childWindows(display.window)) {
        const std::optional<WindowSnapshot> state = windowSnapshot(child);
        if (state && state->visible && x >= state->rect.left && x < state->rect.right && y >= state->rect.top &&
            y < state->rect.bottom)
            return state;
    }
    return std::nullopt;
}

gboolean onDraw(GtkWidget*, cairo_t* cr, gpointer) {
    renderWindow(cr, display.window);
    if (const std::optional<WindowSnapshot> edit = windowSnapshot(display.focus); edit && edit->enabled) {
        // The caret: the focused box takes what is typed.
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_rectangle(cr, edit->rect.right - 3, edit->rect.top + 2, 1, edit->rect.bottom - edit->rect.top - 4);
        cairo_fill(cr);
    }
    return TRUE;
}

// A check box or button is not changed here: the program gets the click and decides.
gboolean onButtonPress(GtkWidget*, GdkEventButton* event, gpointer) {
    if (event->type != GDK_BUTTON_PRESS || event->button != 1) return FALSE;
    const std::optional<WindowSnapshot> control = controlAt(static_cast<int>(event->x), static_cast<int>(event->y));
    display.focus = nullptr;
    if (control && control->enabled) {
        if (control->className == "button") {
            const WPARAM command = static_cast<WPARAM>(control->controlId & 0xFFFF) | (WPARAM{BN_CLICKED} << 16);
            PostMessage(display.window, WM_COMMAND, command, reinterpret_cast<LPARAM>(control->handle));
        } else if (control->className == "Edit") {
            display.focus = control->handle;
        }
    }
    gtk_widget_queue_draw(display.area);
    return TRUE;
}

// Keys go to the focused edit box while it is enabled, as Win32 would deliver them; the
// message loop's TranslateMessage turns Enter and Backspace into their WM_CHAR.
gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer) {
    const std::optional<WindowSnapshot> edit = windowSnapshot(display.focus);
    if (!edit || !edit->enabled) return TRUE;
    if (event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter) {
        PostMessage(edit->handle, WM_KEYDOWN, VK_RETURN, 0);
    } else if (event->keyval == GDK_KEY_BackSpace) {
        PostMessage(edit->handle, WM_KEYDOWN, VK_BACK, 0);
    } else if (const gunichar character = gdk_keyval_to_unicode(event->keyval); character >= 0x20) {
        char utf8[8] = {};
        g_unichar_to_utf8(character, utf8);
        // The boxes do not scroll: a character that would pass the box's edge is not taken.
        if (renderedTextWidth(edit->text + utf8) > edit->rect.right - edit->rect.left - 4) return TRUE;
        for (const char16_t unit : utf8ToUtf16(utf8)) PostMessage(edit->handle, WM_CHAR, unit, 0);
    }
    return TRUE;
}

// The close box asks the program to close; the window stays until the program ends.
gboolean onDelete(GtkWidget*, GdkEvent*, gpointer) {
    PostMessage(display.window, WM_CLOSE, 0, 0);
    return TRUE;
}

// A window the user moved keeps its new place, so that the program saves it.
gboolean onConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer) {
    int x = 0, y = 0;
    gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
    if (x != display.shownRect.left || y != display.shownRect.top) {
        display.shownRect.right += x - display.shownRect.left;
        display.shownRect.bottom += y - display.shownRect.top;
        display.shownRect.left = x;
        display.shownRect.top = y;
        SetWindowPos(display.window, nullptr, x, y, 0, 0, SWP_NOSIZE);
    }
    return FALSE;
}

// Only moving and closing: no resizing, minimising or maximising.
void onRealize(GtkWidget* widget, gpointer) {
    GdkWindow* gdkWindow = gtk_widget_get_window(widget);
    gdk_window_set_functions(gdkWindow, static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_CLOSE));
    gdk_window_set_decorations(gdkWindow, static_cast<GdkWMDecoration>(GDK_DECOR_BORDER | GDK_DECOR_TITLE |
                                                                       GDK_DECOR_MENU));
}

void createScreenWindow(const WindowSnapshot& state) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), state.text.c_str());
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_DIALOG);
    GtkWidget* area = gtk_drawing_area_new();
    RECT client{};
    GetClientRect(state.handle, &client);
    gtk_widget_set_size_request(area, client.right, client.bottom);
    gtk_widget_add_events(area, GDK_BUTTON_PRESS_MASK);
    gtk_container_add(GTK_CONTAINER(window), area);
    g_signal_connect(area, "draw", G_CALLBACK(onDraw), nullptr);
    g_signal_connect(area, "button-press-event", G_CALLBACK(onButtonPress), nullptr);
    g_signal_connect(window, "key-press-event", G_CALLBACK(onKeyPress), nullptr);
    g_signal_connect(window, "delete-event", G_CALLBACK(onDelete), nullptr);
    g_signal_connect(window, "configure-event", G_CALLBACK(onConfigure), nullptr);
    g_signal_connect(window, "realize", G_CALLBACK(onRealize), nullptr);
    display.screenWindow = window;
    display.area = area;
}

// The screen window follows the place, the topmost flag and the visibility of the window.
void followWindowState() {
    const std::optional<WindowSnapshot> state = windowSnapshot(display.window);
    if (!state) return;
    GtkWindow* window = GTK_WINDOW(display.screenWindow);
    if (state->rect.left != display.shownRect.left || state->rect.top != display.shownRect.top) {
        gtk_window_move(window, state->rect.left, state->rect.top);
        display.shownRect = state->rect;
    }
    if (state->topmost != display.shownTopmost) {
        gtk_window_set_keep_above(window, state->topmost);
        display.shownTopmost = state->topmost;
    }
    if (state->visible != display.shownVisible) {
        if (state->visible) {
            gtk_widget_show_all(display.screenWindow);
        } else {
            gtk_widget_hide(display.screenWindow);
        }
        display.shownVisible = state->visible;
    }
}

void whileIdle() {
    const unsigned long paintings = paintingCount();
    const bool repainted = paintings != display.shownPaintings;
    display.shownPaintings = paintings;
    if (repainted && !display.snapshotPath.empty()) writeWindowPng(display.window, display.snapshotPath);
    if (display.screenWindow == nullptr) return;
    followWindowState();
    if (repainted) gtk_widget_queue_draw(display.area);
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

} // namespace

void startDisplay(HWND mainWindow) {
    const std::optional<WindowSnapshot> state = windowSnapshot(mainWindow);
    if (!state) return;
    display.window = mainWindow;
    if (const char* snapshot = std::getenv("SKYVANE_WINDOW_SNAPSHOT"); snapshot != nullptr)
        display.snapshotPath = snapshot;
    const char* screen = std::getenv("DISPLAY");
    if (screen != nullptr && *screen != '\0') {
        setenv("NO_AT_BRIDGE", "1", 0); // no accessibility bus is needed to show the window
        if (gtk_init_check(nullptr, nullptr)) {
            createScreenWindow(*state);
        } else {
            std::fputs("The window cannot be shown on this display; running without it\n", stderr);
        }
    }
    if (display.screenWindow != nullptr || !display.snapshotPath.empty()) setIdleHook(whileIdle);
}

} // namespace kiv::platform
