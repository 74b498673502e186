#include "app/ApplicationHost.h"

#include "app/VersionCaption.h"
#include "ui/AppMessageBox.h"

int ApplicationHost::ask(const char* text, UINT type) { return ui::appMessageBox(text, type); }

void ApplicationHost::showReport(const char* text, UINT type) {
    ui::systemMessageBox(text, versionCaption().c_str(), type);
}
