#include "platform/AnsiText.h"

#include <windows.h>

void upperCaseAnsi(char* text, size_t length) { CharUpperBuffA(text, static_cast<DWORD>(length)); }
