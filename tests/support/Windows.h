#pragma once
#include <windows.h>

#include <functional>
#include <string>

// Finding, reading and answering the windows of another program in the lab.

// The first top-level window of the process (0: any process) that satisfies the
// predicate, waiting up to `timeoutMs`; null when none appeared.
HWND waitForWindow(DWORD processId, const std::function<bool(HWND)>& accept, DWORD timeoutMs);

// How many top-level windows of the process (0: any) satisfy the predicate now.
int countWindows(DWORD processId, const std::function<bool(HWND)>& accept);

// A message box or dialog ("#32770") of the process whose caption is `caption`
// (null: any caption).
HWND waitForDialog(DWORD processId, const char* caption, DWORD timeoutMs);

std::string windowText(HWND window);
// The text of a message box (its static control 0xFFFF).
std::string messageBoxText(HWND box);
bool isMessageBox(HWND window);
// Presses a button of a dialog or message box through its command.
void pressButton(HWND dialog, int id);
