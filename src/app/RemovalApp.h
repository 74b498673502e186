#pragma once
#include "platform/UniqueHandle.h"
#include "ui/Application.h"

// Enforces one running copy through "TheRemedexSemaphore" and shows the main dialog.
class RemovalApp : public ui::Application {
public:
    bool InitInstance() override;
    int ExitInstance() override;

private:
    UniqueHandle semaphore_;
    int exitCode_ = 0;
};
