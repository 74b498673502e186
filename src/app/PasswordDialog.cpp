#include "app/PasswordDialog.h"

#include "app/res/resource.h"

namespace {
constexpr int kPasswordLimit = 16;
}  // namespace

PasswordDialog::PasswordDialog(HWND owner) : ui::Dialog(IDD_PASSWORD, owner) {}

void PasswordDialog::DoDataExchange(ui::DataExchange& dx) {
    dx.text(IDC_PROMPT, prompt);
    dx.text(IDC_PASSWORD, password);
    dx.maxChars(IDC_PASSWORD, password, kPasswordLimit);
}
