#include "ui/AppMessageBox.h"

#include "ui/Application.h"
#include "ui/Dialog.h"

namespace ui {

int appMessageBox(const char* text, UINT type) {
    Application* app = Application::current();
    HWND owner = nullptr;
    const char* caption = nullptr;
    if (app) {
        if (app->mainWindow()) owner = app->mainWindow()->hwnd();
        caption = app->title().c_str();
    }
    return MessageBoxA(owner, text, caption, type);
}

}  // namespace ui
