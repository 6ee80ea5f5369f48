#pragma once
// The headless window system: window classes, windows and child controls, window
// procedures, a message queue per thread and the message loop, as Win32's user32 offers
// them. Nothing is shown on a screen; what a window paints is recorded (gdi.hpp) and its
// state can be read (inspect.hpp).
//
// Threads. A window belongs to the thread that created it (its GUI thread); its procedure
// runs only there. PostMessage and InvalidateRect work from any thread and never block.
// The calls that Win32 carries to the window's thread (SendMessage, EnableWindow,
// ShowWindow, UpdateWindow, SetWindowText, GetWindowText, SetWindowPos) run directly on
// the window's thread; from another thread they are queued to it and wait until it has
// handled them, which it does whenever it asks for messages (GetMessage, PeekMessage or a
// pump). Such a waiting call never hangs; it gives up with a failure result (0, or an
// empty text, and GetLastError set) when
//   - the window's thread has taken WM_QUIT and has not asked for messages since, or has
//     ended (ERROR_INVALID_THREAD_ID); it then fails at once;
//   - the window's thread does not respond: it is not waiting for messages and has taken
//     none for the hung-thread time (5 s, Win32's own measure of a hung window), counted
//     from the call's start at the earliest (ERROR_TIMEOUT). This covers a GUI thread whose
//     loop has not started or never will, and one blocked in a handler, say on a lock that
//     the caller holds;
//   - the window is gone (ERROR_INVALID_WINDOW_HANDLE).
// A thread that waits for such a call handles the calls sent to its own windows meanwhile,
// as Win32 does. The texts of WM_SETTEXT and WM_GETTEXT travel as copies, so a call that
// gave up leaves nothing behind that points into the caller; other messages carry wParam
// and lParam as they are, so pointers to a caller's data go only to its own windows.
// Reading calls (IsWindow, IsWindowEnabled, GetWindowRect, GetDlgItem, ...) read the state
// directly and never wait. No window procedure is called while an internal lock is held.

#include "platform/window/win_types.hpp"

#include <string>
#include <string_view>

namespace kiv::platform {

DWORD GetLastError();
void SetLastError(DWORD error);

// The handle of the program (the module instance).
HINSTANCE GetModuleHandle(const char* moduleName);

// Window classes; names are compared without regard to case. "button" and "Edit" exist
// from the start: "button" with BS_CHECKBOX (a check box that the program toggles) or
// BS_DEFPUSHBUTTON / BS_PUSHBUTTON, "Edit" a single-line edit box. 0 when the class exists.
ATOM RegisterClassEx(const WNDCLASSEX* windowClass);

// Creates a window on the calling thread; for WS_CHILD the menu is the control id, the
// position is relative to the parent's client area, and the parent must belong to the
// calling thread (else nullptr, ERROR_ACCESS_DENIED). Sends WM_CREATE (with a CREATESTRUCT*);
// -1 from it destroys the window again and gives nullptr. Windows have no frame: the
// client area is the whole window.
HWND CreateWindowEx(DWORD exStyle, const char* className, const char* windowName, DWORD style, int x, int y,
                    int width, int height, HWND parent, HMENU menu, HINSTANCE instance, void* param);
// Sends WM_DESTROY to the window and then to its children, and removes them. Only on the
// window's own thread (else false, ERROR_ACCESS_DENIED).
BOOL DestroyWindow(HWND hwnd);
BOOL IsWindow(HWND hwnd);

HWND GetParent(HWND hwnd);
HWND GetDlgItem(HWND parent, int controlId);
int GetDlgCtrlID(HWND hwnd);

// GWLP_WNDPROC (subclassing: the new procedure passes what it does not handle to the
// returned previous one with CallWindowProc), GWLP_USERDATA; Get also GWLP_ID, GWL_STYLE,
// GWL_EXSTYLE. Set returns the previous value, 0 on failure.
LONG_PTR GetWindowLongPtr(HWND hwnd, int index);
LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value);
LRESULT CallWindowProc(WNDPROC procedure, HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling: WM_CLOSE destroys the window; WM_SETTEXT, WM_GETTEXT and
// WM_GETTEXTLENGTH work on the window text; WM_PAINT validates; WM_ERASEBKGND fills with
// the class background brush; WM_CTLCOLOR* give the system colours; all else gives 0.
LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Messages. SendMessage calls the window procedure and returns its result (0 when the
// call failed, see above). PostMessage with a null window posts to the calling thread.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);

// The loop. Order of what a thread receives: calls sent from other threads (handled
// inside, never returned), posted messages in order, WM_QUIT (after PostQuitMessage, once
// no posted message is left), WM_PAINT for a visible window of the thread with an
// invalid region. GetMessage waits for one and returns it: >0, 0 for WM_QUIT (the loop
// has ended), -1 for a filter window that does not exist. A filter window of nullptr
// and a range of 0, 0 take everything.
BOOL GetMessage(MSG* msg, HWND filter, UINT filterMin, UINT filterMax);
BOOL PeekMessage(MSG* msg, HWND filter, UINT filterMin, UINT filterMax, UINT removeFlags);
// WM_KEYDOWN of VK_RETURN, VK_BACK, VK_TAB and VK_ESCAPE posts the matching WM_CHAR.
BOOL TranslateMessage(const MSG* msg);
// Calls the procedure of the message's window (on that window's thread only). A WM_PAINT
// whose procedure did not call BeginPaint is validated, so it does not come back forever.
LRESULT DispatchMessage(const MSG* msg);

// A display that shows the windows on a screen hooks into the message loop: GetMessage
// calls the hook on its thread whenever nothing is waiting for it, without any lock held,
// and at least every 15 ms while it waits. nullptr (the default) waits without polling.
using IdleHook = void (*)();
void setIdleHook(IdleHook hook);

// Window state.
BOOL EnableWindow(HWND hwnd, BOOL enable); // nonzero when the window was disabled before
BOOL IsWindowEnabled(HWND hwnd);
BOOL ShowWindow(HWND hwnd, int command); // nonzero when it was visible before
BOOL IsWindowVisible(HWND hwnd);
BOOL UpdateWindow(HWND hwnd); // paints the window now when it has an invalid region
BOOL SetWindowText(HWND hwnd, std::string_view text);
std::string GetWindowText(HWND hwnd); // empty when the call failed
// HWND_TOPMOST / HWND_NOTOPMOST set or clear WS_EX_TOPMOST; SWP_NOMOVE and SWP_NOSIZE
// keep position and size.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int width, int height, UINT flags);
BOOL GetWindowRect(HWND hwnd, RECT* rect); // screen coordinates
BOOL GetClientRect(HWND hwnd, RECT* rect);

// Marks a rectangle of the client area (nullptr: all of it) as invalid; any thread, never
// blocks. The window's thread then receives WM_PAINT.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase);

// Check boxes by control id, through BM_SETCHECK / BM_GETCHECK.
BOOL CheckDlgButton(HWND parent, int controlId, UINT check);
UINT IsDlgButtonChecked(HWND parent, int controlId);

} // namespace kiv::platform
