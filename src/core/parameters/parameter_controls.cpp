// Creation of the window controls that the parameter objects describe. A control whose
// window could not be created keeps a null handle; enabling, checking and subclassing it
// then do nothing.

#include "core/parameters/parameter.hpp"

namespace kiv {

namespace p = platform;

void BoolParameter::createCheckbox(p::HWND parent, p::HINSTANCE instance, int x) {
    window = p::CreateWindowEx(0, "button", "", p::WS_CHILD | p::WS_VISIBLE | p::BS_CHECKBOX, x, row + 2, 12, 12,
                               parent, p::controlIdAsMenu(controlId), instance, nullptr);
    p::CheckDlgButton(parent, controlId, current ? p::BST_CHECKED : p::BST_UNCHECKED);
    p::EnableWindow(window.load(), true);
}

void ButtonControl::createButton(p::HWND parent, p::HINSTANCE instance, int x, int width) {
    window = p::CreateWindowEx(0, "button", key.c_str(), p::WS_CHILD | p::WS_VISIBLE | p::BS_DEFPUSHBUTTON, x, row,
                               width, 20, parent, p::controlIdAsMenu(controlId), instance, nullptr);
    p::EnableWindow(window.load(), false);
}

void createEditBox(ParameterControl& control, p::HWND parent, p::HINSTANCE instance, int x, int width, int /*unused*/,
                   p::WNDPROC procedure) {
    const p::HWND box = p::CreateWindowEx(0, "Edit", "", p::WS_CHILD | p::WS_VISIBLE | p::WS_BORDER, x, control.row,
                                          width, 16, parent, p::controlIdAsMenu(control.controlId), instance, nullptr);
    control.window = box;
    if (box != nullptr) {
        control.previousProcedure = reinterpret_cast<p::WNDPROC>(
            p::SetWindowLongPtr(box, p::GWLP_WNDPROC, reinterpret_cast<p::LONG_PTR>(procedure)));
    }
    p::EnableWindow(box, false);
}

} // namespace kiv
