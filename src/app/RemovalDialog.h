#pragma once
#include <string>

#include "app/ApplicationHost.h"
#include "app/RemovalRequest.h"
#include "app/ResultCode.h"
#include "ui/DataExchange.h"
#include "ui/Dialog.h"

// The main dialog: banner, status line, Start, Cancel and About. It hosts the
// run that Start or /START begins.
class RemovalDialog : public ui::Dialog, public ApplicationHost {
public:
    explicit RemovalDialog(RemovalRequest& request);

    // How the run ended; a dialog closed without a run reports none.
    const RunEnding& runEnding() const { return runEnding_; }

    void showStatus(const char* text) override;
    void keepResponsive() override;
    HWND owner() const override { return hwnd(); }

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(ui::DataExchange& dx) override;
    bool OnCommand(int id, int code) override;
    bool OnSysCommand(WPARAM command, LPARAM position) override;
    bool OnPaint() override;
    HCURSOR OnQueryDragIcon() override;
    void OnCancel() override;

private:
    void startRun();

    RemovalRequest& request_;
    bool runInProgress_ = false;
    // Only one Cancel confirmation at a time: -1 when none is open.
    LONG cancelPromptGuard_ = -1;
    RunEnding runEnding_;
    ui::Control cancelButton;
    std::string statusText;
    int scanMappedDrivesBox;
    HICON appIcon;
};
