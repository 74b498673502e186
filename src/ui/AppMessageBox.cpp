#include "ui/AppMessageBox.h"

#include "ui/Application.h"
#include "ui/Dialog.h"

namespace ui {

int(WINAPI* messageBoxRoutine)(HWND, LPCSTR, LPCSTR, UINT) = MessageBoxA;

int appMessageBox(const char* text, UINT type) {
    Application* app = Application::current();
    HWND owner = nullptr;
    const char* caption = nullptr;
    if (app) {
        if (app->mainWindow()) owner = app->mainWindow()->hwnd();
        caption = app->title().c_str();
    }
    return messageBoxRoutine(owner, text, caption, type);
}

int systemMessageBox(const char* text, const char* caption, UINT type) {
    return messageBoxRoutine(nullptr, text, caption, type);
}

}  // namespace ui
