#include "app/RemovalApp.h"

#include "app/ApplicationHost.h"
#include "app/LogPath.h"
#include "app/RemovalDialog.h"
#include "app/RemovalRequest.h"
#include "app/RemovalRun.h"
#include "app/RestoreRun.h"
#include "app/ResultCode.h"

bool RemovalApp::InitInstance() {
    RemovalRequest request = readRequest();
    // The exit code carries the outcome only with /RESULTCODE; a start that ends
    // before a run (another copy runs) has done none.
    if (request.resultCodeRequested) exitCode_ = kResultCancelled;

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
    useRequestedLogPath(request);
    RunEnding ending;
    if (!request.restoreFolder.empty()) {
        // A restore asks nothing: it needs no dialog, and its report box (when
        // not silent) is the whole of its window.
        ApplicationHost host;
        ending = runRestore(request, host);
    } else if (request.silent) {
        // Silent runs show no window: no host needs one.
        ApplicationHost host;
        ending = runRemoval(request, host);
    } else {
        RemovalDialog dialog(request);
        setMainWindow(&dialog);
        dialog.DoModal();
        setMainWindow(nullptr);
        ending = dialog.runEnding();
    }
    if (request.resultCodeRequested)
        exitCode_ = static_cast<int>(resultCode(ending, ending.counters));
    return false;
}

int RemovalApp::ExitInstance() {
    if (semaphore_) {
        ReleaseSemaphore(semaphore_.get(), 1, nullptr);
        semaphore_.reset();
    }
    return exitCode_;
}
