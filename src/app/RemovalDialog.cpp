#include "app/RemovalDialog.h"

#include <shellapi.h>

#include <utility>
#include <vector>

#include "app/AboutDialog.h"
#include "app/CommandLine.h"
#include "app/VersionCaption.h"
#include "app/res/resource.h"
#include "platform/PlatformInfo.h"
#include "profile/ActiveProfile.h"
#include "run/RunLog.h"
#include "run/RunState.h"
#include "ui/AppMessageBox.h"
#include "ui/Application.h"

namespace {
// The expanded log path lives as long as the program (the profile points at it).
char expandedLogPath[MAX_PATH];
std::string commandLineLogName;
constexpr size_t kStatusWorkingRoom = 260 + 4 + 1;
}  // namespace

RemovalDialog::RemovalDialog()
    : ui::Dialog(IDD_REMEDEX_DIALOG),
      fixShares(static_cast<int>(profile().fixSharesDefault)),
      fixRegistry(static_cast<int>(profile().fixRegistryDefault)),
      scanMappedDrives(static_cast<int>(profile().scanMappedDrivesDefault)) {
    HINSTANCE instance = ui::Application::current() ? ui::Application::current()->instance()
                                                    : GetModuleHandleA(nullptr);
    appIcon = LoadIconA(instance, MAKEINTRESOURCEA(IDR_MAINFRAME));
    setStatusSink(this);
}

RemovalDialog::~RemovalDialog() { setStatusSink(nullptr); }

void RemovalDialog::DoDataExchange(ui::DataExchange& dx) {
    dx.control(IDCANCEL, cancelButton);
    dx.text(IDC_STATUS, statusText);
    dx.check(IDC_SCAN_MAPPED, scanMappedDrives);
}

BOOL RemovalDialog::OnInitDialog() {
    ui::Dialog::OnInitDialog();
    SetWindowTextA(hwnd(), versionCaption().c_str());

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

    applyCommandLine();
    return TRUE;
}

void RemovalDialog::applyCommandLine() {
    CommandLineSettings s;
    s.fixRegistry = fixRegistry;
    s.fixShares = fixShares;
    s.deleteAdminShares = deleteAdminShares;
    s.scanMappedDrives = scanMappedDrives;
    parseCommandLine(GetCommandLineA(), profile().allowDeleteAdminShares != 0, s);

    runOptions.silentMode |= static_cast<uint32_t>(s.silentMode);
    runOptions.noFileScan |= static_cast<uint32_t>(s.noFileScan);
    runOptions.noVulnCheck |= static_cast<uint32_t>(s.noVulnCheck);
    fixRegistry = s.fixRegistry;
    fixShares = s.fixShares;
    deleteAdminShares = s.deleteAdminShares;
    scanMappedDrives = s.scanMappedDrives;
    noSilentReboot = s.noSilentReboot;
    if (s.excludeGiven) {
        excludePath = s.excludePath;
        excludeGiven = 1;
    }
    if (s.rwPasswordGiven) {
        rwPassword = std::move(s.rwPassword);
        rwPasswordGiven = 1;
    }
    if (s.roPasswordGiven) {
        roPassword = std::move(s.roPassword);
        roPasswordGiven = 1;
    }
    if (s.logGiven) {
        commandLineLogName = s.logFileName;
        setLogFileName(commandLineLogName.c_str());
    }

    if (s.helpRequested && !runOptions.silentMode)
        ui::appMessageBox(profile().helpText, MB_ICONINFORMATION | MB_OK);
    UpdateData(false);

    // A path whose expansion does not fit stays empty, so the log cannot be created.
    DWORD needed = ExpandEnvironmentStringsA(profile().logFileName, expandedLogPath, MAX_PATH);
    if (needed == 0 || needed > MAX_PATH) expandedLogPath[0] = '\0';
    setLogFileName(expandedLogPath);

    if (runOptions.silentMode) {
        RemovalRun();
    } else if (profile().showNoteAtStart && profile().closingNote) {
        if (showClosingNote()) EndDialog(IDCANCEL);
    }
    if (s.startRequested) PostCommand(IDC_START, BN_CLICKED);
    identifyPlatform();
}

bool RemovalDialog::showClosingNote() {
    if (!profile().noteDocument) {
        ui::appMessageBox(profile().closingNote, MB_ICONWARNING);
        return false;
    }
    if (ui::appMessageBox(profile().closingNote, MB_ICONWARNING | MB_YESNO) != IDYES) return false;
    ShellExecuteA(GetActiveWindow(), "open", profile().noteDocument, nullptr, nullptr,
                  SW_SHOWNORMAL);
    return true;
}

bool RemovalDialog::OnCommand(int id, int code) {
    if (code != BN_CLICKED) return false;
    if (id == IDC_START) {
        RemovalRun();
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
    if (!runInProgress) {
        ui::Dialog::OnCancel();
        return;
    }
    if (InterlockedIncrement(&cancelPromptGuard) != 0) {
        InterlockedDecrement(&cancelPromptGuard);
        return;
    }
    if (MessageBoxA(nullptr,
                    "It is important to scan all the files. Are you sure you want to cancel the "
                    "scanning procedure?",
                    versionCaption().c_str(), MB_ICONQUESTION | MB_YESNO) == IDYES) {
        logMessage("The scanning procedure was cancelled.");
        runCounters.scanCancelled = 1;
    }
    InterlockedDecrement(&cancelPromptGuard);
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
