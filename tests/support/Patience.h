#pragma once
#include <windows.h>

// How long a test waits for something that must happen (a program's window,
// ready file or end, a thread's start): minutes, since a busy machine that
// emulates the lab's 32-bit code can take that long. A wait for something that
// must not happen is shorter, and holds on either kind of machine.
constexpr DWORD kPatience = 300000;
