#pragma once
#include <windows.h>

namespace ui {

// The application's message box: owned by the main dialog and captioned with
// the application title (the program file's base name).
int appMessageBox(const char* text, UINT type);

}  // namespace ui
