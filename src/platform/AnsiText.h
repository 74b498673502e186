#pragma once
#include <cstddef>

// Upper-cases `length` bytes of `text` in place by the rules of the system's
// ANSI code page. It takes no Windows types, so a parser that uses it builds
// natively too; the native build links a rule of its own that agrees with every
// code page on ASCII.
void upperCaseAnsi(char* text, size_t length);
