#pragma once
#include <windows.h>

#include <string>

#include "platform/SecretText.h"

namespace ui {

class Dialog;

// A control object bound to a dialog item by DataExchange::control.
class Control {
public:
    HWND hwnd() const { return hwnd_; }
    void attach(HWND hwnd) { hwnd_ = hwnd; }

private:
    HWND hwnd_ = nullptr;
};

// One transfer between a dialog's members and its controls. After a failed
// validation every further exchange of the same transfer is skipped.
class DataExchange {
public:
    DataExchange(Dialog& dialog, bool save) : dialog_(dialog), save_(save) {}

    bool saving() const { return save_; }
    bool failed() const { return failed_; }

    void text(int id, std::string& value);
    // A secret is read straight into its own buffer (a longer text is cut to
    // its capacity, which still exceeds any limit set with maxChars).
    void text(int id, SecretText& value);
    void check(int id, int& value);
    void control(int id, Control& control);
    // Filling sets the edit control's limit; saving refuses a longer text with
    // "Please enter no more than %1 characters." and keeps the dialog open.
    void maxChars(int id, const SecretText& value, int maxLength);

private:
    HWND item(int id) const;

    Dialog& dialog_;
    bool save_;
    bool failed_ = false;
};

}  // namespace ui
