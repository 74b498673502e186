#include "ui/Application.h"

#include <commctrl.h>

namespace ui {
namespace {
Application* currentApplication = nullptr;

std::string programBaseName(HINSTANCE instance) {
    char path[MAX_PATH + 1] = {};
    GetModuleFileNameA(instance, path, MAX_PATH);
    std::string name = path;
    std::string::size_type slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    std::string::size_type dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}
}  // namespace

Application::Application() { currentApplication = this; }

Application::~Application() {
    if (currentApplication == this) currentApplication = nullptr;
}

Application* Application::current() { return currentApplication; }

int Application::ExitInstance() { return 0; }

int Application::Run(HINSTANCE instance) {
    instance_ = instance;
    title_ = programBaseName(instance);
    InitCommonControls();
    InitInstance();
    return ExitInstance();
}

}  // namespace ui
