#include "app/PasswordConfirmation.h"

#include "app/PasswordDialog.h"
#include "run/RunState.h"

namespace {

bool confirmPassword(RunState& run, const SecretText& stored, const char* prompt, HWND owner) {
    run.setStatus("validating share passwords");
    // One dialog for all attempts, so a failed attempt's text is shown again.
    PasswordDialog dialog(owner);
    for (;;) {
        dialog.prompt = prompt;
        if (dialog.DoModal() != IDOK) return false;
        if (dialog.password == stored) return true;
        MessageBoxA(owner, "The password confirmation does not match.", "Error", MB_ICONERROR);
    }
}

}  // namespace

bool confirmSharePasswords(RunState& run, const SharePasswords& passwords, bool silent,
                           HWND owner) {
    if (silent) return true;
    if (!passwords.readWrite.empty() && !passwords.readWriteGiven &&
        !confirmPassword(run, passwords.readWrite, "&Reenter Read/Write Password:", owner))
        return false;
    if (!passwords.readOnly.empty() && !passwords.readOnlyGiven &&
        !confirmPassword(run, passwords.readOnly, "&Reenter Read-Only Password:", owner))
        return false;
    return true;
}
