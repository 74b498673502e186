#include "ui/Dialog.h"

#include "ui/Application.h"
#include "ui/DataExchange.h"

namespace ui {

Dialog::Dialog(int templateId, HWND parent) : templateId_(templateId), parent_(parent) {}

INT_PTR Dialog::DoModal() {
    HINSTANCE instance =
        Application::current() ? Application::current()->instance() : GetModuleHandleA(nullptr);
    INT_PTR result = DialogBoxParamA(instance, MAKEINTRESOURCEA(templateId_), parent_, procedure,
                                     reinterpret_cast<LPARAM>(this));
    hwnd_ = nullptr;
    return result;
}

bool Dialog::UpdateData(bool save) {
    DataExchange dx(*this, save);
    DoDataExchange(dx);
    return !dx.failed();
}

void Dialog::EndDialog(INT_PTR result) {
    if (hwnd_) ::EndDialog(hwnd_, result);
}

void Dialog::PostCommand(int id, int code) {
    PostMessageA(hwnd_, WM_COMMAND, MAKEWPARAM(id, code), 0);
}

BOOL Dialog::OnInitDialog() {
    UpdateData(false);
    return TRUE;
}

void Dialog::DoDataExchange(DataExchange&) {}

bool Dialog::OnCommand(int, int) { return false; }

bool Dialog::OnSysCommand(WPARAM, LPARAM) { return false; }

bool Dialog::OnPaint() { return false; }

HCURSOR Dialog::OnQueryDragIcon() { return nullptr; }

void Dialog::OnOK() {
    if (UpdateData(true)) EndDialog(IDOK);
}

void Dialog::OnCancel() { EndDialog(IDCANCEL); }

INT_PTR CALLBACK Dialog::procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Dialog* self;
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<Dialog*>(lParam);
        self->hwnd_ = hwnd;
        SetWindowLongPtrA(hwnd, DWLP_USER, lParam);
    } else {
        self = reinterpret_cast<Dialog*>(GetWindowLongPtrA(hwnd, DWLP_USER));
    }
    if (!self) return FALSE;
    return self->handle(message, wParam, lParam);
}

INT_PTR Dialog::handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_COMMAND: {
            int id = LOWORD(wParam);
            int code = HIWORD(wParam);
            if (OnCommand(id, code)) return TRUE;
            if (code == BN_CLICKED || lParam == 0) {
                if (id == IDOK) {
                    OnOK();
                    return TRUE;
                }
                if (id == IDCANCEL) {
                    OnCancel();
                    return TRUE;
                }
            }
            return FALSE;
        }
        case WM_SYSCOMMAND:
            if (OnSysCommand(wParam, lParam)) {
                SetWindowLongPtrA(hwnd_, DWLP_MSGRESULT, 0);
                return TRUE;
            }
            return FALSE;
        case WM_PAINT:
            return OnPaint() ? TRUE : FALSE;
        case WM_QUERYDRAGICON: {
            HCURSOR cursor = OnQueryDragIcon();
            if (!cursor) return FALSE;
            return reinterpret_cast<INT_PTR>(cursor);
        }
        default:
            return FALSE;
    }
}

}  // namespace ui
