/*
 * Checks the window functions on a single thread, from creating windows and controls to input, the
 * message loop and destruction. Where a test needs controls, createControls adds three of them
 * during WM_CREATE, and the test finds them again by their ids. The tests act through the window
 * functions or through helpers that click and type, then compare return values, window snapshots,
 * the last error and the messages that the test window recorded. A message handler that returns an
 * empty optional leaves the message to the default processing, while a value answers it.
 */
#include "platform/window/inspect.hpp"
#include "platform/window/testing.hpp"
#include "platform/window/window.hpp"
#include "support/test_window.hpp"

#include <gtest/gtest.h>

namespace kiv::platform {
namespace {

using test::TestWindow;

// The ids lie above 32767. They still fit the unsigned 16 bits of LOWORD(wParam), in which
// WM_COMMAND carries them.
constexpr int checkBoxId = 32797;
constexpr int buttonId = 32829;
constexpr int editId = 32808;

// Tests that look at everything there is rely on the reset: childWindows(nullptr) must list the
// test's own window and nothing left over from another test.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { resetWindowSystem(); }
    void TearDown() override { resetWindowSystem(); }
};

// The controls of a panel, as a window creates them while it handles WM_CREATE.
std::optional<LRESULT> createControls(HWND hwnd, UINT message, WPARAM, LPARAM) {
    // WM_CREATE is answered with 0, which lets the creation go on; -1 would refuse it, as
    // refuseCreation does.
    if (message != WM_CREATE) return std::nullopt;
    const HINSTANCE instance = GetModuleHandle(nullptr);
    CreateWindowEx(0, "button", "", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, 5, 149, 12, 12, hwnd,
                   controlIdAsMenu(checkBoxId), instance, nullptr);
    // The class names are written in another case than the registered "button" and "Edit", so
    // creating these controls also tests the lookup.
    const HWND button = CreateWindowEx(0, "BUTTON", "Unblock", WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, 323,
                                       257, 70, 20, hwnd, controlIdAsMenu(buttonId), instance, nullptr);
    EnableWindow(button, false);
    const HWND edit = CreateWindowEx(0, "edit", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 217, 203, 24, 16, hwnd,
                                     controlIdAsMenu(editId), instance, nullptr);
    EnableWindow(edit, false);
    return 0;
}

TEST_F(WindowTest, CreatesControlsThatAreFoundByTheirIds) {
    const TestWindow window(createControls);
    const HWND checkBox = GetDlgItem(window.handle(), checkBoxId);
    const HWND button = GetDlgItem(window.handle(), buttonId);
    const HWND edit = GetDlgItem(window.handle(), editId);
    ASSERT_NE(checkBox, nullptr);
    ASSERT_NE(button, nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(GetDlgItem(window.handle(), 1), nullptr);
    EXPECT_EQ(GetDlgCtrlID(edit), editId);
    EXPECT_EQ(GetParent(edit), window.handle());
    // The children are listed in the order of their creation.
    EXPECT_EQ(childWindows(window.handle()), (std::vector<HWND>{checkBox, button, edit}));

    const WindowSnapshot buttonState = *windowSnapshot(button);
    // The snapshot gives the name as it was registered, not as the caller spelled it: "BUTTON"
    // comes back as "button", and "edit" as "Edit".
    EXPECT_EQ(buttonState.className, "button");
    EXPECT_EQ(buttonState.text, "Unblock");
    // Relative to the parent and with right and bottom edges instead of a size: 323 + 70 = 393 and
    // 257 + 20 = 277.
    EXPECT_EQ(buttonState.rect, (RECT{323, 257, 393, 277}));
    EXPECT_FALSE(buttonState.enabled);
    EXPECT_TRUE(buttonState.visible);
    EXPECT_TRUE(windowSnapshot(checkBox)->enabled);
    EXPECT_EQ(windowSnapshot(edit)->className, "Edit");

    RECT onScreen;
    ASSERT_TRUE(GetWindowRect(edit, &onScreen));
    // The window's corner (400, 20) is added to the position of the box, with nothing added for
    // the title bar. The box is 24 by 16, so its edges are 217 + 24 = 241 and 203 + 16 = 219.
    EXPECT_EQ(onScreen, (RECT{400 + 217, 20 + 203, 400 + 241, 20 + 219}));
    ASSERT_TRUE(GetWindowRect(window.handle(), &onScreen));
    // The test window measures 880 by 516: 400 + 880 = 1280 and 20 + 516 = 536.
    EXPECT_EQ(onScreen, (RECT{400, 20, 1280, 536}));
}

TEST_F(WindowTest, CheckBoxesKeepTheirCheckAndPushButtonsHaveNone) {
    const TestWindow window(createControls);
    const HWND checkBox = GetDlgItem(window.handle(), checkBoxId);
    EXPECT_EQ(IsDlgButtonChecked(window.handle(), checkBoxId), BST_UNCHECKED);
    EXPECT_TRUE(CheckDlgButton(window.handle(), checkBoxId, BST_CHECKED));
    EXPECT_EQ(SendMessage(checkBox, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    EXPECT_TRUE(windowSnapshot(checkBox)->checked);

    // A click reaches the parent and leaves the state to the program (BS_CHECKBOX).
    ASSERT_TRUE(clickControl(checkBox));
    const auto commands = window.received(WM_COMMAND);
    ASSERT_EQ(commands.size(), 1u);
    // WM_COMMAND packs the control's id into the low word and the notification into the high word;
    // the lParam holds the control's handle.
    EXPECT_EQ(LOWORD(commands[0].wParam), checkBoxId);
    EXPECT_EQ(HIWORD(commands[0].wParam), BN_CLICKED);
    EXPECT_EQ(commands[0].lParam, reinterpret_cast<LPARAM>(checkBox));
    EXPECT_TRUE(windowSnapshot(checkBox)->checked);

    const HWND button = GetDlgItem(window.handle(), buttonId);
    // A push button has no check state, so BM_SETCHECK changes nothing and BM_GETCHECK still
    // answers 0.
    SendMessage(button, BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_EQ(SendMessage(button, BM_GETCHECK, 0, 0), 0);
    EXPECT_FALSE(clickControl(button)) << "a disabled button takes no click";
    EnableWindow(button, true);
    EXPECT_TRUE(clickControl(button));
    // One command came from the check box and one from the enabled button. The refused click sent
    // none.
    EXPECT_EQ(window.received(WM_COMMAND).size(), 2u);
    EXPECT_FALSE(CheckDlgButton(window.handle(), 4711, BST_CHECKED));
}

TEST_F(WindowTest, EnableWindowReportsThePreviousStateAndSendsWmEnable) {
    const TestWindow window(createControls);
    const HWND edit = GetDlgItem(window.handle(), editId);
    EXPECT_FALSE(IsWindowEnabled(edit));
    EXPECT_TRUE(EnableWindow(edit, true)) << "it was disabled";
    EXPECT_TRUE(IsWindowEnabled(edit));
    // The return value tells whether the window was disabled before, so enabling it a second time
    // gives false although nothing failed.
    EXPECT_FALSE(EnableWindow(edit, true));
    EXPECT_FALSE(EnableWindow(window.handle(), false));
    EXPECT_TRUE(EnableWindow(window.handle(), true));
    // Only the messages of the test window itself are recorded. WM_ENABLE for the edit box went to
    // the box, so just the two changes of the window count, off and then on.
    const auto enables = window.received(WM_ENABLE);
    ASSERT_EQ(enables.size(), 2u);
    EXPECT_EQ(enables[0].wParam, 0u);
    EXPECT_EQ(enables[1].wParam, 1u);
}

// An edit box subclassed as the program does it: Enter is its own, the rest goes on to
// the edit control.
WNDPROC previousEditProcedure = nullptr;
// A window procedure is a plain function pointer and cannot capture anything, so what it needs and
// what it collects is kept outside the test.
std::vector<std::string> entered;

// Returning 0 for Enter without calling the previous procedure keeps the character from the edit
// control. Whatever is not handled here must be passed on, or the box would no longer take text.
LRESULT enterEditProcedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_CHAR && wParam == VK_RETURN) {
        entered.push_back(GetWindowText(hwnd));
        return 0;
    }
    return CallWindowProc(previousEditProcedure, hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, SubclassedEditBoxTakesEnterAndTheEditControlTheText) {
    // The list outlives a test, so a repeated run would otherwise start with old entries.
    entered.clear();
    const TestWindow window(createControls);
    const HWND edit = GetDlgItem(window.handle(), editId);
    // SetWindowLongPtr returns the procedure it replaces. It has to be stored before the box gets
    // its next message, since enterEditProcedure passes messages on through it.
    previousEditProcedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(enterEditProcedure)));
    ASSERT_NE(previousEditProcedure, nullptr);
    EXPECT_EQ(GetWindowLongPtr(edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(enterEditProcedure));

    EXPECT_FALSE(typeIntoEdit(edit, "3", true)) << "a disabled box takes no input";
    EXPECT_TRUE(entered.empty());
    EnableWindow(edit, true);

    ASSERT_TRUE(typeIntoEdit(edit, "12", true));
    ASSERT_EQ(entered, (std::vector<std::string>{"12"}));
    EXPECT_EQ(GetWindowText(edit), "12") << "Enter adds nothing to the text";

    SetWindowText(edit, "");
    typeIntoEdit(edit, "Zürich \u2708 \U0001F6EBx", false);
    // Backspace removes the "x" typed last, and Tab adds nothing to the text.
    SendMessage(edit, WM_CHAR, VK_BACK, 1);
    SendMessage(edit, WM_CHAR, VK_TAB, 1);
    EXPECT_EQ(GetWindowText(edit), "Zürich \u2708 \U0001F6EB");
    // The last character now takes two UTF-16 units. One backspace has to remove both, as half a
    // pair would be left otherwise.
    SendMessage(edit, WM_CHAR, VK_BACK, 1);
    EXPECT_EQ(windowSnapshot(edit)->text, "Zürich \u2708 ");

    // A key press through the loop: TranslateMessage makes the WM_CHAR of Enter.
    PostMessage(edit, WM_KEYDOWN, VK_RETURN, 0x001C0001);
    pumpUntilIdle();
    // One entry comes from typeIntoEdit and one from the posted key press.
    EXPECT_EQ(entered.size(), 2u);
}

TEST_F(WindowTest, MessageLoopTakesPostedMessagesInOrderAndEndsWithWmQuit) {
    std::vector<UINT> order;
    const TestWindow window([&](HWND, UINT message, WPARAM, LPARAM) -> std::optional<LRESULT> {
        // Messages below WM_APP, such as those sent during creation, go to the default processing
        // and stay out of the recorded order.
        if (message < WM_APP) return std::nullopt;
        order.push_back(message);
        if (message == WM_APP + 1) {
            PostQuitMessage(7); // the quit waits until the posted messages are taken
            PostMessage(nullptr, WM_APP + 9, 0, 0);
        }
        return 0;
    });
    PostMessage(window.handle(), WM_APP + 1, 0, 0);
    PostMessage(window.handle(), WM_APP + 2, 0, 0);

    MSG msg;
    BOOL got = 0;
    std::vector<UINT> threadMessages;
    // GetMessage returns 0 for WM_QUIT and -1 for an error, so the test is for > 0. The queue
    // holds +1 and +2; handling +1 asks for the quit and posts +9. The loop still takes +2 and +9
    // before WM_QUIT arrives with code 7.
    while ((got = GetMessage(&msg, nullptr, 0, 0)) > 0) {
        // A message posted to no window reaches no window procedure through DispatchMessage, so
        // the loop has to pick it out itself.
        if (msg.hwnd == nullptr) threadMessages.push_back(msg.message);
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    EXPECT_EQ(got, 0);
    EXPECT_EQ(msg.message, WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
    EXPECT_EQ(order, (std::vector<UINT>{WM_APP + 1, WM_APP + 2}));
    EXPECT_EQ(threadMessages, (std::vector<UINT>{WM_APP + 9}));
    // The handle names no window, which is an error and not the end of the loop.
    EXPECT_EQ(GetMessage(&msg, reinterpret_cast<HWND>(std::uintptr_t{999999}), 0, 0), -1);
}

TEST_F(WindowTest, DestroyingAWindowDestroysItsControls) {
    std::vector<HWND> destroyed;
    // The handler serves the test window alone, so destroyed holds no controls; their end is
    // checked with IsWindow. Passing each message on to createControls is what creates them.
    const TestWindow window([&](HWND hwnd, UINT message, WPARAM w, LPARAM l) -> std::optional<LRESULT> {
        if (message == WM_DESTROY) destroyed.push_back(hwnd);
        return createControls(hwnd, message, w, l);
    });
    const HWND edit = GetDlgItem(window.handle(), editId);
    // Left in the queue on purpose: the window is destroyed before anything pumps, and the message
    // must then never arrive.
    PostMessage(window.handle(), WM_APP + 3, 0, 0);

    // DefWindowProc takes WM_CLOSE as the request to destroy the window.
    SendMessage(window.handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(destroyed, (std::vector<HWND>{window.handle()}));
    EXPECT_FALSE(IsWindow(window.handle()));
    EXPECT_FALSE(IsWindow(edit));
    EXPECT_FALSE(PostMessage(edit, WM_APP, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    // The empty result also shows that destroying a window does not by itself post a WM_QUIT.
    EXPECT_EQ(pumpUntilIdle(), std::nullopt) << "messages of a destroyed window are dropped";
    EXPECT_TRUE(window.received(WM_APP + 3).empty());
}

TEST_F(WindowTest, WindowPositionAndTopmostState) {
    const TestWindow window;
    // SWP_NOMOVE and SWP_NOSIZE make the four zeros count for nothing, so only the topmost state
    // changes.
    EXPECT_TRUE(SetWindowPos(window.handle(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_TRUE(windowSnapshot(window.handle())->topmost);
    EXPECT_TRUE(GetWindowLongPtr(window.handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(SetWindowPos(window.handle(), HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
    EXPECT_FALSE(windowSnapshot(window.handle())->topmost);

    // Here SWP_NOZORDER makes the null handle count for nothing, and SWP_NOSIZE keeps 880 by 516.
    // Negative positions far off the screen are kept as given.
    SetWindowPos(window.handle(), nullptr, -30000, 15, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    RECT rect;
    GetWindowRect(window.handle(), &rect);
    EXPECT_EQ(rect, (RECT{-30000, 15, -30000 + 880, 15 + 516}));
    GetClientRect(window.handle(), &rect);
    EXPECT_EQ(rect, (RECT{0, 0, 880, 516 - 40})) << "the outer size less the title bar";
}

// An answer of -1 to WM_CREATE makes CreateWindowEx destroy the new window and return null.
LRESULT refuseCreation(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return message == WM_CREATE ? -1 : DefWindowProc(hwnd, message, wParam, lParam);
}

TEST_F(WindowTest, ClassesAreFoundWithoutRegardToCaseAndRegisteredOnce) {
    // Must exist before the registration below, as the test window brings the class that "again"
    // collides with.
    const TestWindow window;
    WNDCLASSEX again;
    again.lpfnWndProc = DefWindowProc;
    again.lpszClassName = "skyvanetestwindow";
    EXPECT_EQ(RegisterClassEx(&again), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    EXPECT_EQ(CreateWindowEx(0, "NoSuchClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
    EXPECT_EQ(CreateWindowEx(0, "Edit", "", WS_CHILD, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr)
        << "a child needs a parent";

    WNDCLASSEX refusing;
    refusing.lpfnWndProc = refuseCreation;
    refusing.lpszClassName = "Refusing";
    ASSERT_NE(RegisterClassEx(&refusing), 0);
    // Found under another spelling than it was registered with, so the null result comes from the
    // refused WM_CREATE and not from an unknown class.
    EXPECT_EQ(CreateWindowEx(0, "refusing", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(childWindows(nullptr), (std::vector<HWND>{window.handle()})) << "the refused window is gone";
}

} // namespace
} // namespace kiv::platform
