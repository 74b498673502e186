#include "app/RemovalDialog.h"

#include <vector>

#include "app/AboutDialog.h"
#include "app/RemovalRun.h"
#include "app/VersionCaption.h"
#include "app/res/resource.h"
#include "platform/PlatformInfo.h"
#include "profile/ActiveProfile.h"
#include "run/RunState.h"
#include "ui/AppMessageBox.h"
#include "ui/Application.h"

namespace {
constexpr size_t kStatusWorkingRoom = 260 + 4 + 1;
// At most this many waiting messages per round, so a flood cannot hold up the walk.
constexpr int kMessagesPerRound = 64;
}  // namespace

RemovalDialog::RemovalDialog(RemovalRequest& request)
    : ui::Dialog(IDD_REMEDEX_DIALOG),
      request_(request),
      scanMappedDrivesBox(request.scanMappedDrives ? BST_CHECKED : BST_UNCHECKED) {
    HINSTANCE instance = ui::Application::current() ? ui::Application::current()->instance()
                                                    : GetModuleHandleA(nullptr);
    appIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME));
}

void RemovalDialog::DoDataExchange(ui::DataExchange& dx) {
    dx.control(IDCANCEL, cancelButton);
    dx.text(IDC_STATUS, statusText);
    dx.check(IDC_SCAN_MAPPED, scanMappedDrivesBox);
}

BOOL RemovalDialog::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    std::string caption = versionCaption();
    if (request_.detectOnly) caption += " - detection only";
    SetWindowTextA(hwnd(), caption.c_str());

    HMENU systemMenu = GetSystemMenu(hwnd(), FALSE);
    if (systemMenu) {
        char about[256] = {};
        HINSTANCE instance = ui::Application::current() ? ui::Application::current()->instance()
                                                        : GetModuleHandleA(nullptr);
        LoadStringA(instance, IDS_ABOUTBOX, about, sizeof(about));
        if (about[0] != '\0') {
            AppendMenuA(systemMenu, MF_SEPARATOR, 0, nullptr);
            AppendMenuA(systemMenu, MF_STRING, IDM_ABOUTBOX, about);
        }
    }
    SendMessageA(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(appIcon));
    SendMessageA(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(appIcon));

    if (request_.helpRequested) ui::appMessageBox(profile().helpText, MB_ICONINFORMATION | MB_OK);
    UpdateData(false);
    if (profile().showNoteAtStart && profile().closingNote) {
        if (showClosingNote(*this)) EndDialog(IDCANCEL);
    }
    if (request_.startRequested) PostCommand(IDC_START, BN_CLICKED);
    identifyPlatform();
    return TRUE;
}

void RemovalDialog::startRun() {
    UpdateData(true);
    if (runInProgress_) return;
    runInProgress_ = true;
    request_.scanMappedDrives = scanMappedDrivesBox == BST_CHECKED;
    runEnding_ = runRemoval(request_, *this);
    runInProgress_ = false;
    // Start can be used again after a declined password prompt.
    if (!runEnding_.passwordsDeclined) OnOK();
}

bool RemovalDialog::OnCommand(int id, int code) {
    if (code != BN_CLICKED) return false;
    if (id == IDC_START) {
        startRun();
        return true;
    }
    if (id == IDC_ABOUT) {
        AboutDialog about;
        about.DoModal();
        return true;
    }
    return false;
}

bool RemovalDialog::OnSysCommand(WPARAM command, LPARAM) {
    if ((command & 0xFFF0) != IDM_ABOUTBOX) return false;
    AboutDialog about;
    about.DoModal();
    return true;
}

bool RemovalDialog::OnPaint() {
    if (!IsIconic(hwnd())) return false;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(hwnd(), &paint);
    SendMessageA(hwnd(), WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    RECT client;
    GetClientRect(hwnd(), &client);
    int x = (client.right - client.left - GetSystemMetrics(SM_CXICON) + 1) / 2;
    int y = (client.bottom - client.top - GetSystemMetrics(SM_CYICON) + 1) / 2;
    DrawIcon(dc, x, y, appIcon);
    EndPaint(hwnd(), &paint);
    return true;
}

HCURSOR RemovalDialog::OnQueryDragIcon() { return static_cast<HCURSOR>(appIcon); }

void RemovalDialog::OnCancel() {
    if (!runInProgress_) {
        ui::Dialog::OnCancel();
        return;
    }
    if (InterlockedIncrement(&cancelPromptGuard_) != 0) {
        InterlockedDecrement(&cancelPromptGuard_);
        return;
    }
    if (MessageBoxA(nullptr,
                    "It is important to scan all the files. Are you sure you want to cancel the "
                    "scanning procedure?",
                    versionCaption().c_str(), MB_ICONQUESTION | MB_YESNO) == IDYES) {
        if (run()) run()->cancelScan();
    }
    InterlockedDecrement(&cancelPromptGuard_);
}

void RemovalDialog::showStatus(const char* text) {
    HWND status = GetDlgItem(hwnd(), IDC_STATUS);
    if (!status) return;
    HDC dc = GetDC(hwnd());
    RECT rect;
    GetClientRect(status, &rect);
    std::vector<char> working(kStatusWorkingRoom, '\0');
    lstrcpynA(working.data(), text, static_cast<int>(kStatusWorkingRoom - 4));
    DrawTextExA(dc, working.data(), -1, &rect,
                DT_MODIFYSTRING | DT_PATH_ELLIPSIS | DT_NOPREFIX | DT_CALCRECT | DT_SINGLELINE,
                nullptr);
    ReleaseDC(hwnd(), dc);
    statusText = working.data();
    UpdateData(false);
}

void RemovalDialog::keepResponsive() {
    MSG message;
    for (int i = 0; i < kMessagesPerRound; ++i) {
        if (!PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) return;
        // The quit request belongs to the application's own loop.
        if (message.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        if (IsDialogMessageA(hwnd(), &message)) continue;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}
