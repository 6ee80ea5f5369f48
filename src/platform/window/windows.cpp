// Window classes and windows of the headless window system: creation, destruction,
// properties, state changes carried to the window's thread, and DefWindowProc.

#include "platform/files.hpp"
#include "platform/window/window.hpp"
#include "platform/window/window_internal.hpp"

#include <algorithm>
#include <utility>

namespace kiv::platform {

namespace detail {

namespace {

// Keeps one table of window records under a single mutex and offers the calls that create, read,
// change and remove them. Reading calls take the lock and answer at once, while changes to
// visibility, enabling, position and text go as a job to the window's thread and look the record
// up again there. The lock is not recursive, so it is released before a window procedure runs, and
// a record pointer is valid only while the lock is held. Changes that affect the picture end in
// invalidateLocked, which stores the area and wakes the waiting threads; painting happens later
// through WM_PAINT or paintNow.
std::uintptr_t handleKey(HWND hwnd) {
    return reinterpret_cast<std::uintptr_t>(hwnd);
}

RECT intersection(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

bool isEmpty(const RECT& r) {
    return r.right <= r.left || r.bottom <= r.top;
}

// Runs `change` on the window's record on the window's thread; false when that failed.
template <typename Change> LRESULT changeOnWindowThread(HWND hwnd, Change change) {
    // The job captures by value because the caller may give up and return before it runs. The
    // window may also be destroyed while the job is queued, hence the new lookup. `change` runs
    // with the lock held, so it must neither call a window procedure nor use the public functions
    // that take the lock.
    const auto result = runOnWindowThread(hwnd, [hwnd, change]() -> LRESULT {
        WindowSystem& system = windowSystem();
        std::lock_guard lock(system.mutex);
        WindowRecord* window = findWindow(system, hwnd);
        return window != nullptr ? change(system, *window) : 0;
    });
    // A failed call and a `change` that returned 0 look the same here; only the last error tells
    // them apart.
    return result.value_or(0);
}

} // namespace

// Call with the lock held and drop the pointer when giving it up. Adding windows does not move a
// map's records, but DestroyWindow erases them. A null handle has key 0, and since handles start
// at 1 it finds nothing, which the walks up the parents rely on.
WindowRecord* findWindow(WindowSystem& system, HWND hwnd) {
    const auto found = system.windows.find(handleKey(hwnd));
    return found != system.windows.end() ? &found->second : nullptr;
}

bool isOwnerThread(const WindowRecord& window) {
    return window.owner->thread == std::this_thread::get_id();
}

// One hidden ancestor is enough to hide the window, though its own WS_VISIBLE stays set. The walk
// ends at a top-level window, whose parent is null.
bool isShown(WindowSystem& system, const WindowRecord& window) {
    for (const WindowRecord* w = &window; w != nullptr;
         w = w->parent ? findWindow(system, w->parent) : nullptr)
        if ((w->style & WS_VISIBLE) == 0) return false;
    return true;
}

RECT clientRect(const WindowRecord& window) {
    // WS_CAPTION consists of two bits, one of which is WS_BORDER, so both must be set; a window
    // with only a border has no title bar. An outer height of 300 with a caption leaves 260, and
    // one of 30 leaves 0 rather than -10.
    const LONG caption = (window.style & WS_CAPTION) == WS_CAPTION ? captionHeight : 0;
    return RECT{0, 0, window.rect.right - window.rect.left, std::max<LONG>(0, window.rect.bottom - window.rect.top - caption)};
}

void invalidateLocked(WindowSystem& system, WindowRecord& window, const RECT* rect, bool erase) {
    // Clipped to the client area: in a 100 by 50 window, (90, 40, 120, 60) becomes (90, 40, 100,
    // 50).
    const RECT area = rect != nullptr ? intersection(*rect, clientRect(window)) : clientRect(window);
    // Nothing is recorded for an empty area, not even the wish to erase, and no thread is woken.
    if (isEmpty(area)) return;
    // Only an identical rectangle is left out; overlapping ones are kept side by side.
    if (std::find(window.invalid.begin(), window.invalid.end(), area) == window.invalid.end())
        window.invalid.push_back(area);
    // An erase request stays in force when a later call asks for none.
    window.eraseNeeded = window.eraseNeeded || erase;
    system.changed.notify_all();
}

void paintNow(HWND hwnd) {
    {
        // The lock covers the check alone, because painting calls the window procedure, which
        // takes the lock itself.
        WindowSystem& system = windowSystem();
        std::lock_guard lock(system.mutex);
        const WindowRecord* window = findWindow(system, hwnd);
        if (window == nullptr || window->invalid.empty() || !isShown(system, *window)) return;
    }
    MSG paint;
    paint.hwnd = hwnd;
    paint.message = WM_PAINT;
    // Goes through DispatchMessage rather than straight to the procedure, so that a procedure that
    // skips BeginPaint still gets its region validated.
    DispatchMessage(&paint);
}

} // namespace detail

using namespace detail;

HINSTANCE GetModuleHandle(const char* moduleName) {
    // A fixed value that only has to be nonzero for callers; asking for a module by name gives
    // nullptr.
    return moduleName == nullptr ? reinterpret_cast<HINSTANCE>(static_cast<std::uintptr_t>(0x400000))
                                 : nullptr;
}

ATOM RegisterClassEx(const WNDCLASSEX* windowClass) {
    if (windowClass == nullptr || windowClass->lpszClassName == nullptr ||
        windowClass->lpfnWndProc == nullptr)
        return 0;
    WindowSystem& system = windowSystem();
    std::lock_guard lock(system.mutex);
    for (const WindowClass& existing : system.classes) {
        if (equalsIgnoringCase(existing.name, windowClass->lpszClassName)) {
            SetLastError(ERROR_CLASS_ALREADY_EXISTS);
            return 0;
        }
    }
    // The name is copied, but the brush is kept as a pointer and so must outlive the class and its
    // windows.
    system.classes.push_back(WindowClass{windowClass->lpszClassName, windowClass->style,
                                         windowClass->lpfnWndProc, windowClass->hbrBackground,
                                         windowClass->hInstance});
    // The atom follows from the position in the list: the third class gives 0xC000 + 3 - 1 =
    // 0xC002. It is never 0, which means failure.
    return static_cast<ATOM>(0xC000 + system.classes.size() - 1);
}

HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param) {
    const std::shared_ptr<ThreadQueue>& queue = currentQueue();
    WindowSystem& system = windowSystem();
    std::unique_lock lock(system.mutex);
    const auto windowClass =
        std::find_if(system.classes.begin(), system.classes.end(), [&](const WindowClass& c) {
            // A null class name matches nothing and so ends in the same error as an unknown one.
            return className != nullptr && equalsIgnoringCase(c.name, className);
        });
    if (windowClass == system.classes.end()) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    const bool child = (style & WS_CHILD) != 0;
    if (child) {
        // A child lives on its parent's thread, so that painting it asks its parent for
        // colours without crossing threads.
        const WindowRecord* parentWindow = findWindow(system, parent);
        if (parentWindow == nullptr || !isOwnerThread(*parentWindow)) {
            SetLastError(parentWindow == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_ACCESS_DENIED);
            return nullptr;
        }
    }
    // x alone decides whether the default position is used, and y is then ignored; width does the
    // same for height.
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;

    WindowRecord window;
    window.handle = reinterpret_cast<HWND>(system.nextHandle);
    window.owner = queue;
    // The class data is copied into the record, so replacing the procedure of one window later
    // leaves the class and its other windows as they are.
    window.className = windowClass->name;
    window.classStyle = windowClass->style;
    window.classBackground = windowClass->background;
    window.procedure = windowClass->procedure;
    window.instance = instance;
    // Parent and menu count only for a child. For other windows both are dropped from the record,
    // though WM_CREATE still shows them.
    window.parent = child ? parent : nullptr;
    window.controlId = child ? static_cast<int>(reinterpret_cast<std::uintptr_t>(menu)) : 0;
    window.style = style;
    window.exStyle = exStyle;
    window.rect = RECT{x, y, x + width, y + height};
    window.text = windowName != nullptr ? windowName : "";
    const HWND hwnd = window.handle;
    WindowRecord& stored = system.windows.emplace(system.nextHandle++, std::move(window)).first->second;
    // The whole window starts out invalid, even when hidden, so that it is painted once it is
    // shown.
    invalidateLocked(system, stored, nullptr, true);
    // The handler of WM_CREATE may create children or set texts, which needs the lock. `stored`
    // and `windowClass` must not be used from here on.
    lock.unlock();

    // Lives on this stack and points to the caller's strings, so a handler must copy what it wants
    // to keep after WM_CREATE.
    CREATESTRUCT create;
    create.lpCreateParams = param;
    create.hInstance = instance;
    create.hMenu = menu;
    create.hwndParent = parent;
    create.cy = height;
    create.cx = width;
    create.y = y;
    create.x = x;
    create.style = static_cast<LONG>(style);
    create.lpszName = windowName;
    create.lpszClass = className;
    create.dwExStyle = exStyle;
    // A refused window goes the ordinary way out, so its procedure gets WM_DESTROY even after
    // returning -1 and must cope with a half-finished setup.
    if (callProcedure(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&create)) == -1) {
        DestroyWindow(hwnd);
        return nullptr;
    }
    return hwnd;
}

BOOL DestroyWindow(HWND hwnd) {
    WindowSystem& system = windowSystem();
    std::vector<HWND> doomed;
    {
        std::lock_guard lock(system.mutex);
        WindowRecord* window = findWindow(system, hwnd);
        // Checking the top window is enough for the whole tree, since CreateWindowEx admits
        // children only on their parent's thread.
        if (window == nullptr || !isOwnerThread(*window)) {
            SetLastError(window == nullptr ? ERROR_INVALID_WINDOW_HANDLE : ERROR_ACCESS_DENIED);
            return 0;
        }
        if (window->destroying) return 1; // called again from its WM_DESTROY
        // The window first, then its children and theirs, in the order of creation.
        doomed.push_back(hwnd);
        // The list grows while it is walked, hence the index instead of iterators. For a window
        // with children 1 and 2, where 1 has a child 3, the order is window, 1, 2, 3.
        for (std::size_t i = 0; i < doomed.size(); ++i)
            for (const auto& [key, w] : system.windows)
                if (w.parent == doomed[i] && !w.destroying) doomed.push_back(w.handle);
        // All are marked before the first WM_DESTROY, so a handler that destroys one of its
        // children itself gets 1 back and the child is not told twice.
        for (const HWND h : doomed)
            findWindow(system, h)->destroying = true;
    }
    for (const HWND h : doomed)
        callProcedure(h, WM_DESTROY, 0, 0);
    // The records go only after every handler has run, so during WM_DESTROY texts, user data and
    // child controls can still be read.
    std::lock_guard lock(system.mutex);
    for (const HWND h : doomed)
        system.windows.erase(reinterpret_cast<std::uintptr_t>(h));
    system.changed.notify_all();
    return 1;
}

BOOL IsWindow(HWND hwnd) {
    WindowSystem& system = windowSystem();
    std::lock_guard lock(system.mutex);
    return findWindow(system, hwnd) != nullptr ? 1 : 0;
}

HWND GetParent(HWND hwnd) {
    WindowSystem& system = windowSystem();
    std::lock_guard lock(system.mutex);
    const WindowRecord* window = findWindow(system, hwnd);
    return window != nullptr ? window->parent : nullptr;
}

HWND GetDlgItem(HWND parent, int controlId) {
    WindowSystem& system = windowSystem();
    std::lock_guard lock(system.mutex);
    // Looks at direct children only; when an id occurs twice, the window created first wins.
    for (const auto& [key, window] : system.windows)
        if (window.parent == parent && window.controlId == controlId) return window.handle;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
    WindowSystem& system = windowSystem();
    std::lock_guard lock(system.mutex);
    const WindowRecord* window = findWindow(system, hwnd);
    return window != nullptr ? window->controlId : 0;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
    WindowSystem& system = windowSystem();
    std::lock_guard lock(system.mutex);
    const WindowRecord* window = findWindow(system, hwnd);
    if (window == nullptr) return 0;
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(window->procedure);
    case GWLP_ID:
        return window->controlId;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(window->style);
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(window->exStyle);
    case GWLP_USERDATA:
        return window->userData;
    default:
        return 0;
    }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
    WindowSystem& system = windowSystem();
    std::lock_guard lock(system.mutex);
    WindowRecord* window = findWindow(system, hwnd);
    if (window == nullptr) return 0;
    // A null procedure is refused, so the window keeps a callable one. Styles and the id cannot be
    // set here and give 0.
    if (index == GWLP_WNDPROC && value != 0) {
        const LONG_PTR previous = reinterpret_cast<LONG_PTR>(window->procedure);
        window->procedure = reinterpret_cast<WNDPROC>(value);
        return previous;
    }
    // The previous value may itself be 0, so 0 does not prove a failure.
    if (index == GWLP_USERDATA) return std::exchange(window->userData, value);
    return 0;
}

LRESULT CallWindowProc(WNDPROC procedure, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // Runs directly on the calling thread, without a lookup or a change of thread.
    return procedure != nullptr ? procedure(hwnd, message, wParam, lParam) : 0;
}

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    WindowSystem& system = windowSystem();
    switch (message) {
    case WM_CLOSE:
        // Works only on the window's own thread, as DestroyWindow demands; the result is 0 either
        // way.
        DestroyWindow(hwnd);
        return 0;
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH: {
        std::lock_guard lock(system.mutex);
        WindowRecord* window = findWindow(system, hwnd);
        if (window == nullptr) return 0;
        if (message == WM_SETTEXT) {
            window->text = lParam != 0 ? reinterpret_cast<const char*>(lParam) : "";
            return 1;
        }
        // The length is returned even without a target string, and it counts bytes: "é" gives 2.
        if (message == WM_GETTEXT && lParam != 0) *reinterpret_cast<std::string*>(lParam) = window->text;
        return static_cast<LRESULT>(window->text.size());
    }
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(hwnd, &paint);
        EndPaint(hwnd, &paint);
        return 0;
    }
    case WM_ERASEBKGND: {
        // The brush is fetched under the lock, but the drawing is done after releasing it.
        HBRUSH background = nullptr;
        {
            std::lock_guard lock(system.mutex);
            const WindowRecord* window = findWindow(system, hwnd);
            if (window != nullptr) background = window->classBackground;
        }
        const HDC dc = reinterpret_cast<HDC>(wParam);
        if (background == nullptr || dc == nullptr) return 0;
        // Fills only the part being painted, not the whole client area. The result 1 reports the
        // background as erased, 0 that it was not.
        FillRect(dc, &dc->painting.paintRect, background);
        return 1;
    }
    case WM_CTLCOLOREDIT:
        // The control that asks passes its device context in wParam: text and background colours
        // are set there, and the brush for the area is the result.
        SetTextColor(reinterpret_cast<HDC>(wParam), 0x000000);
        SetBkColor(reinterpret_cast<HDC>(wParam), 0xFFFFFF);
        return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
        SetTextColor(reinterpret_cast<HDC>(wParam), 0x000000);
        SetBkColor(reinterpret_cast<HDC>(wParam), buttonFaceBrush()->colour);
        return reinterpret_cast<LRESULT>(buttonFaceBrush());
    default:
        return 0;
    }
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
    const auto result = runOnWindowThread(hwnd, [hwnd, enable]() -> LRESULT {
        bool wasDisabled = false;
        {
            WindowSystem& system = windowSystem();
            std::lock_guard lock(system.mutex);
            WindowRecord* window = findWindow(system, hwnd);
            if (window == nullptr) return 0;
            wasDisabled = (window->style & WS_DISABLED) != 0;
            // Compares the present state with the wanted one, so the XOR below runs only when they
            // differ. A disabled window with enable = 1 gives true != false and is flipped; with
            // enable = 0 it gives true != true, and the call returns 1 without a repaint or
            // WM_ENABLE.
            if (wasDisabled != (enable == 0)) {
                window->style ^= WS_DISABLED;
                invalidateLocked(system, *window, nullptr, true);
            } else {
                return wasDisabled ? 1 : 0;
            }
        }
        // Sent after the lock is released, which is why this function does not use
        // changeOnWindowThread.
        callProcedure(hwnd, WM_ENABLE, enable != 0 ? 1 : 0, 0);
        return wasDisabled ? 1 : 0;
    });
    return static_cast<BOOL>(result.value_or(0));
}

BOOL IsWindowEnabled(HWND hwnd) {
    WindowSystem& system = windowSystem();
    std::lock_guard lock(system.mutex);
    const WindowRecord* window = findWindow(system, hwnd);
    // Looks at the window's own flag only; a disabled parent does not count.
    return window != nullptr && (window->style & WS_DISABLED) == 0 ? 1 : 0;
}

BOOL ShowWindow(HWND hwnd, int command) {
    return static_cast<BOOL>(changeOnWindowThread(hwnd, [command](WindowSystem& system, WindowRecord& w) {
        const bool wasVisible = (w.style & WS_VISIBLE) != 0;
        // SW_HIDE hides and every other command shows. Showing a window that is already visible
        // causes no repaint.
        if (command == SW_HIDE) {
            w.style &= ~WS_VISIBLE;
        } else if (!wasVisible) {
            w.style |= WS_VISIBLE;
            invalidateLocked(system, w, nullptr, true);
        }
        return wasVisible ? LRESULT{1} : LRESULT{0};
    }));
}

BOOL IsWindowVisible(HWND hwnd) {
    WindowSystem& system = windowSystem();
    std::lock_guard lock(system.mutex);
    const WindowRecord* window = findWindow(system, hwnd);
    return window != nullptr && isShown(system, *window) ? 1 : 0;
}

BOOL UpdateWindow(HWND hwnd) {
    const auto result = runOnWindowThread(hwnd, [hwnd] {
        paintNow(hwnd);
        // Success means that the window's thread ran the check, even if there was nothing to
        // paint.
        return LRESULT{1};
    });
    return static_cast<BOOL>(result.value_or(0));
}

BOOL SetWindowText(HWND hwnd, std::string_view text) {
    // A string_view need not end in NUL, but WM_SETTEXT expects that, hence the copy. Text after
    // an embedded NUL is lost.
    const std::string copy(text);
    return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(copy.c_str())) != 0 ? 1 : 0;
}

std::string GetWindowText(HWND hwnd) {
    std::string text;
    // Asks through the window procedure, so a subclass may supply a different text than the stored
    // one.
    SendMessage(hwnd, WM_GETTEXT, 0, reinterpret_cast<LPARAM>(&text));
    return text;
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags) {
    return static_cast<BOOL>(changeOnWindowThread(hwnd, [=](WindowSystem& system, WindowRecord& w) {
        if (insertAfter == HWND_TOPMOST) w.exStyle |= WS_EX_TOPMOST;
        if (insertAfter == HWND_NOTOPMOST) w.exStyle &= ~WS_EX_TOPMOST;
        if ((flags & SWP_NOMOVE) == 0) {
            // Right and bottom move first, while left and top still hold the old position. With
            // left 10, right 110 and x = 30, right becomes 130 and then left 30, so the width
            // stays 100; the other order would leave right at 110.
            w.rect.right += x - w.rect.left;
            w.rect.bottom += y - w.rect.top;
            w.rect.left = x;
            w.rect.top = y;
        }
        // Only a real change of size repaints; a mere move keeps the picture, as the client
        // coordinates stay the same.
        if ((flags & SWP_NOSIZE) == 0 &&
            (width != w.rect.right - w.rect.left || height != w.rect.bottom - w.rect.top)) {
            w.rect.right = w.rect.left + width;
            w.rect.bottom = w.rect.top + height;
            invalidateLocked(system, w, nullptr, true);
        }
        return LRESULT{1};
    }));
}

BOOL GetWindowRect(HWND hwnd, RECT* rect) {
    WindowSystem& system = windowSystem();
    std::lock_guard lock(system.mutex);
    const WindowRecord* window = findWindow(system, hwnd);
    if (window == nullptr || rect == nullptr) return 0;
    *rect = window->rect;
    for (const WindowRecord* p = findWindow(system, window->parent); p != nullptr;
         p = findWindow(system, p->parent)) {
        // Both edges shift by the same amount, so the size is kept: a child at left 10 in a parent
        // at left 100 gives 110.
        rect->left += p->rect.left;
        rect->right += p->rect.left;
        rect->top += p->rect.top;
        rect->bottom += p->rect.top;
    }
    return 1;
}

BOOL GetClientRect(HWND hwnd, RECT* rect) {
    WindowSystem& system = windowSystem();
    std::lock_guard lock(system.mutex);
    const WindowRecord* window = findWindow(system, hwnd);
    if (window == nullptr || rect == nullptr) return 0;
    *rect = clientRect(*window);
    return 1;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
    WindowSystem& system = windowSystem();
    std::lock_guard lock(system.mutex);
    WindowRecord* window = findWindow(system, hwnd);
    if (window == nullptr) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // An area outside the client area is ignored, yet the call still succeeds.
    invalidateLocked(system, *window, rect, erase != 0);
    return 1;
}

BOOL CheckDlgButton(HWND parent, int controlId, UINT check) {
    const HWND button = GetDlgItem(parent, controlId);
    if (button == nullptr) return 0;
    // BM_SETCHECK may give 0 on success too, so its result cannot show a failure. The last error
    // is cleared first, and whatever is in it afterwards decides.
    SetLastError(ERROR_SUCCESS);
    SendMessage(button, BM_SETCHECK, check, 0);
    return GetLastError() == ERROR_SUCCESS ? 1 : 0;
}

UINT IsDlgButtonChecked(HWND parent, int controlId) {
    const HWND button = GetDlgItem(parent, controlId);
    // A missing button and a failed call both read as BST_UNCHECKED, which is 0.
    return button != nullptr ? static_cast<UINT>(SendMessage(button, BM_GETCHECK, 0, 0)) : 0;
}

} // namespace kiv::platform
