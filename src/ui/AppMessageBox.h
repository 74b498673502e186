#pragma once
#include <windows.h>

namespace ui {

// The routine behind the message boxes below: MessageBoxA, unless a test
// program has put a recorder of its own in its place.
extern int(WINAPI* messageBoxRoutine)(HWND owner, LPCSTR text, LPCSTR caption, UINT type);

// The application's message box: owned by the main dialog and captioned with
// the application title (the program file's base name).
int appMessageBox(const char* text, UINT type);

// A message box with no owner window.
int systemMessageBox(const char* text, const char* caption, UINT type);

}  // namespace ui
