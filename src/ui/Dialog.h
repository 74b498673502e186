#pragma once
#include <windows.h>

namespace ui {

class DataExchange;

// A modal dialog over a dialog template. `this` travels through DialogBoxParam
// and is stored at WM_INITDIALOG; unhandled messages fall to the default procedure.
class Dialog {
public:
    explicit Dialog(int templateId, HWND parent = nullptr);
    virtual ~Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Shows the dialog modally; the result given to EndDialog, or -1 when the
    // dialog cannot be created.
    INT_PTR DoModal();
    HWND hwnd() const { return hwnd_; }

    // Moves data between members and controls: save=true reads the controls
    // (with validation), false fills them. False when validation refused.
    bool UpdateData(bool save = true);
    void EndDialog(INT_PTR result);
    // Posts a WM_COMMAND for control `id` with notification `code` to the dialog itself.
    void PostCommand(int id, int code);

protected:
    virtual BOOL OnInitDialog();
    virtual void DoDataExchange(DataExchange& dx);
    // Command and message handlers answer true when they handled the message.
    virtual bool OnCommand(int id, int code);
    virtual bool OnSysCommand(WPARAM command, LPARAM position);
    virtual bool OnPaint();
    virtual HCURSOR OnQueryDragIcon();
    virtual void OnOK();
    virtual void OnCancel();

private:
    static INT_PTR CALLBACK procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR handle(UINT message, WPARAM wParam, LPARAM lParam);

    int templateId_;
    HWND parent_;
    HWND hwnd_ = nullptr;
};

}  // namespace ui
