#pragma once
#include <string>

#include "platform/SecretText.h"
#include "ui/DataExchange.h"
#include "ui/Dialog.h"

// Asks for a share password to be typed again (template 142). It has no
// handlers of its own: OK reads the controls back, refusing more than 16
// characters, and closes it with the OK result; Cancel closes it. The owner is
// disabled while it is shown. The typed password is wiped when the dialog
// object goes.
class PasswordDialog : public ui::Dialog {
public:
    explicit PasswordDialog(HWND owner);

    std::string prompt;
    SecretText password;

protected:
    void DoDataExchange(ui::DataExchange& dx) override;
};
