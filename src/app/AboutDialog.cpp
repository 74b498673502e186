#include "app/AboutDialog.h"

#include "app/VersionCaption.h"
#include "app/res/resource.h"

AboutDialog::AboutDialog() : ui::Dialog(IDD_ABOUTBOX) {}

BOOL AboutDialog::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    // The first static control with identifier -1 is the version line.
    HWND versionLine = FindWindowExA(hwnd(), nullptr, "Static", nullptr);
    if (versionLine) SetWindowTextA(versionLine, versionCaption().c_str());
    return TRUE;
}
