#include "app/RemovalApp.h"

#include "app/CommandLine.h"
#include "app/RemovalDialog.h"
#include "app/ResultCode.h"

bool RemovalApp::InitInstance() {
    // The exit code carries the outcome only with /RESULTCODE; a start that ends
    // before the dialog (another copy runs) has done no run.
    CommandLineSettings options;
    parseCommandLine(GetCommandLineA(), false, options);
    const bool resultCodeRequested = options.resultCodeRequested;
    if (resultCodeRequested) exitCode_ = kResultCancelled;

    semaphore_.reset(CreateSemaphoreA(nullptr, 1, 1, "TheRemedexSemaphore"));
    if (!semaphore_) {
        MessageBoxA(nullptr, "Couldn't create TheRemedexSemaphore, exiting!", nullptr,
                    MB_ICONWARNING);
        return false;
    }
    if (WaitForSingleObject(semaphore_.get(), 0) == WAIT_TIMEOUT) {
        semaphore_.reset();
        MessageBoxA(nullptr, "Only one Remedex running at a time please, exiting!", nullptr,
                    MB_ICONWARNING);
        return false;
    }
    RemovalDialog dialog;
    setMainWindow(&dialog);
    dialog.DoModal();
    setMainWindow(nullptr);
    if (resultCodeRequested) exitCode_ = static_cast<int>(dialog.runResult());
    return false;
}

int RemovalApp::ExitInstance() {
    if (semaphore_) {
        ReleaseSemaphore(semaphore_.get(), 1, nullptr);
        semaphore_.reset();
    }
    return exitCode_;
}
