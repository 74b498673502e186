// The native stand-in for the system's upper-casing: ASCII letters only, as
// every ANSI code page upper-cases them.
#include "platform/AnsiText.h"

void upperCaseAnsi(char* text, size_t length) {
    for (size_t i = 0; i < length; ++i)
        if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
}
