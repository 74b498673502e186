#include "app/RebootCall.h"

BOOL(WINAPI* exitWindowsRoutine)(UINT, DWORD) = ExitWindowsEx;
