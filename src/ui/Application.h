#pragma once
#include <windows.h>

#include <string>

namespace ui {

class Dialog;

// A dialog-based application: InitInstance shows the main dialog and answers
// false, so that the program ends when it closes; ExitInstance gives the exit code.
class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    virtual bool InitInstance() = 0;
    virtual int ExitInstance();

    // Runs the application's life: InitInstance, then ExitInstance.
    int Run(HINSTANCE instance);

    HINSTANCE instance() const { return instance_; }
    Dialog* mainWindow() const { return mainWindow_; }
    void setMainWindow(Dialog* dialog) { mainWindow_ = dialog; }
    // The program file's base name, which captions the application's message boxes.
    const std::string& title() const { return title_; }

    static Application* current();

private:
    HINSTANCE instance_ = nullptr;
    Dialog* mainWindow_ = nullptr;
    std::string title_;
};

}  // namespace ui
