#include "ui/DataExchange.h"

#include <string>
#include <vector>

#include "ui/AppMessageBox.h"
#include "ui/Dialog.h"

namespace ui {

HWND DataExchange::item(int id) const { return GetDlgItem(dialog_.hwnd(), id); }

void DataExchange::text(int id, std::string& value) {
    if (failed_) return;
    HWND control = item(id);
    if (!control) return;
    if (save_) {
        int length = GetWindowTextLengthA(control);
        std::vector<char> buffer(static_cast<size_t>(length) + 1);
        GetWindowTextA(control, buffer.data(), length + 1);
        value = buffer.data();
    } else {
        SetWindowTextA(control, value.c_str());
    }
}

void DataExchange::text(int id, SecretText& value) {
    if (failed_) return;
    HWND control = item(id);
    if (!control) return;
    if (save_) {
        value.clear();
        GetWindowTextA(control, value.data(), static_cast<int>(SecretText::kCapacity + 1));
    } else {
        SetWindowTextA(control, value.c_str());
    }
}

void DataExchange::check(int id, int& value) {
    if (failed_) return;
    if (!item(id)) return;
    if (save_) {
        value = static_cast<int>(IsDlgButtonChecked(dialog_.hwnd(), id));
    } else {
        CheckDlgButton(dialog_.hwnd(), id, value == 1 ? BST_CHECKED : BST_UNCHECKED);
    }
}

void DataExchange::control(int id, Control& control) {
    if (failed_) return;
    control.attach(item(id));
}

void DataExchange::maxChars(int id, const SecretText& value, int maxLength) {
    if (failed_) return;
    if (!save_) {
        SendMessageA(item(id), EM_LIMITTEXT, static_cast<WPARAM>(maxLength), 0);
        return;
    }
    if (value.size() <= static_cast<size_t>(maxLength)) return;
    std::string message = "Please enter no more than %1 characters.";
    message.replace(message.find("%1"), 2, std::to_string(maxLength));
    appMessageBox(message.c_str(), MB_ICONEXCLAMATION | MB_OK);
    SetFocus(item(id));
    SendMessageA(item(id), EM_SETSEL, 0, -1);
    failed_ = true;
}

}  // namespace ui
