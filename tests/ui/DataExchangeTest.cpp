#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "app/res/resource.h"
#include "support/Patience.h"
#include "support/Windows.h"
#include "ui/DataExchange.h"
#include "ui/Dialog.h"

namespace {

// A dialog over the product's password template, with the length rule of 16.
class LimitedDialog : public ui::Dialog {
public:
    LimitedDialog() : ui::Dialog(IDD_PASSWORD) {}
    std::string prompt = "&Reenter Read/Write Password:";
    SecretText password;
    int okPresses = 0;

protected:
    void DoDataExchange(ui::DataExchange& dx) override {
        dx.text(IDC_PROMPT, prompt);
        dx.text(IDC_PASSWORD, password);
        dx.maxChars(IDC_PASSWORD, password, 16);
    }
    void OnOK() override {
        ++okPresses;
        ui::Dialog::OnOK();
    }
};

TEST(DataExchange, MaximumLengthIsSetAndALongerTextKeepsTheDialogOpen) {
    LimitedDialog dialog;
    dialog.password.assign("initial");
    std::string limit, validationText, promptShown, initialText;
    std::thread driver([&] {
        HWND window = waitForDialog(GetCurrentProcessId(), "Share Password", kPatience);
        if (!window) return;
        promptShown = windowText(GetDlgItem(window, IDC_PROMPT));
        initialText = windowText(GetDlgItem(window, IDC_PASSWORD));
        limit =
            std::to_string(SendMessageA(GetDlgItem(window, IDC_PASSWORD), EM_GETLIMITTEXT, 0, 0));
        SetDlgItemTextA(window, IDC_PASSWORD, "seventeen-chars!!");
        pressButton(window, IDOK);
        HWND box = waitForWindow(
            GetCurrentProcessId(), [](HWND w) { return isMessageBox(w) && IsWindowVisible(w); },
            kPatience);
        if (!box) return;
        validationText = messageBoxText(box);
        pressButton(box, IDOK);
        while (IsWindowVisible(box)) Sleep(50);
        SetDlgItemTextA(window, IDC_PASSWORD, "sixteen-chars!!!");
        pressButton(window, IDOK);
    });
    INT_PTR result = dialog.DoModal();
    driver.join();
    EXPECT_EQ("&Reenter Read/Write Password:", promptShown);
    EXPECT_EQ("initial", initialText);
    EXPECT_EQ("16", limit);
    EXPECT_EQ("Please enter no more than 16 characters.", validationText);
    EXPECT_EQ(2, dialog.okPresses) << "the first OK must be refused";
    EXPECT_EQ(IDOK, result);
    EXPECT_STREQ("sixteen-chars!!!", dialog.password.c_str());
}

TEST(DataExchange, CancelLeavesTheMembersAlone) {
    LimitedDialog dialog;
    dialog.password.assign("kept");
    std::thread driver([&] {
        HWND window = waitForDialog(GetCurrentProcessId(), "Share Password", kPatience);
        if (!window) return;
        SetDlgItemTextA(window, IDC_PASSWORD, "typed");
        pressButton(window, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, dialog.DoModal());
    driver.join();
    EXPECT_STREQ("kept", dialog.password.c_str());
}

}  // namespace
