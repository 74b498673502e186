#pragma once
#include <string>

#include "app/ResultCode.h"
#include "platform/SecretText.h"
#include "platform/UniqueHandle.h"
#include "run/StatusLine.h"
#include "ui/DataExchange.h"
#include "ui/Dialog.h"

// The main dialog: banner, status line, Start, Cancel and About. It hosts the run.
class RemovalDialog : public ui::Dialog, public StatusSink {
public:
    RemovalDialog();
    ~RemovalDialog() override;

    // The removal procedure; entered by Start, /START or silent mode.
    void RemovalRun();
    void showStatus(const char* text) override;
    // How the start ended, as the exit code of /RESULTCODE tells it.
    ResultCode runResult() const { return resultCode(runEnding, runCounters); }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnCommand(int id, int code) override;
    bool OnSysCommand(WPARAM command, LPARAM position) override;
    bool OnPaint() override;
    HCURSOR OnQueryDragIcon() override;
    void OnCancel() override;

    // Share passwords: set from the command line ("given") or, before the
    // dialog opens, by a dialog derived from this one. Wiped once the run has
    // no more use for them.
    SecretText rwPassword;
    SecretText roPassword;
    int rwPasswordGiven = 0;
    int roPasswordGiven = 0;

private:
    void applyCommandLine();
    // Shows the closing note; true when its document was opened (Yes).
    bool showClosingNote();

    // The run's stages, in order: the remediation steps; the outcome and count
    // lines (answering the final box's icon); the final box and the closing
    // messages; the reboot offer.
    void remediate();
    UINT reportFindings(bool restoreWarningAccepted);
    void finishReport(UINT finalIcon);
    // True when Windows accepted the restart request.
    bool offerReboot();
    void forgetSharePasswords();

    int runInProgress = 0;
    int excludeGiven = 0;
    int noSilentReboot = 0;
    RunEnding runEnding;
    std::string excludePath;
    ui::Control cancelButton;
    std::string statusText;
    int fixShares;
    int fixRegistry;
    int deleteAdminShares = 0;
    int scanMappedDrives;
    HICON appIcon;
};
