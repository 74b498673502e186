#include "support/Windows.h"

#include <vector>

namespace {
struct Search {
    DWORD processId;
    const std::function<bool(HWND)>* accept;
    HWND found;
};

BOOL CALLBACK visit(HWND window, LPARAM parameter) {
    Search* search = reinterpret_cast<Search*>(parameter);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (search->processId != 0 && owner != search->processId) return TRUE;
    if (!(*search->accept)(window)) return TRUE;
    search->found = window;
    return FALSE;
}

std::string className(HWND window) {
    char name[64] = {};
    GetClassNameA(window, name, sizeof(name));
    return name;
}
}  // namespace

HWND waitForWindow(DWORD processId, const std::function<bool(HWND)>& accept, DWORD timeoutMs) {
    DWORD start = GetTickCount();
    for (;;) {
        Search search = {processId, &accept, nullptr};
        EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
        if (search.found) return search.found;
        if (GetTickCount() - start > timeoutMs) return nullptr;
        Sleep(100);
    }
}

int countWindows(DWORD processId, const std::function<bool(HWND)>& accept) {
    int count = 0;
    std::function<bool(HWND)> counter = [&](HWND window) {
        if (accept(window)) ++count;
        return false;
    };
    Search search = {processId, &counter, nullptr};
    EnumWindows(visit, reinterpret_cast<LPARAM>(&search));
    return count;
}

HWND waitForDialog(DWORD processId, const char* caption, DWORD timeoutMs) {
    return waitForWindow(
        processId,
        [caption](HWND window) {
            return className(window) == "#32770" && IsWindowVisible(window) &&
                   (!caption || windowText(window) == caption);
        },
        timeoutMs);
}

std::string windowText(HWND window) {
    int length = GetWindowTextLengthA(window);
    std::vector<char> text(static_cast<size_t>(length) + 2);
    GetWindowTextA(window, text.data(), length + 1);
    return text.data();
}

std::string messageBoxText(HWND box) {
    char text[4096] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof(text));
    return text;
}

bool isMessageBox(HWND window) { return GetDlgItem(window, 0xFFFF) != nullptr; }

void pressButton(HWND dialog, int id) {
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
