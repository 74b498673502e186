#include "ProcessTestSupport.h"

#include <cstring>

#include "platform/LazyCalls.h"
#include "platform/UniqueHandle.h"
#include "process/NativeLists.h"
#include "process/ToolhelpLists.h"
#include "profile/ActiveProfile.h"
#include "profile/Patterns.h"

bool startFixture(ChildProcess& child, const char* program, const std::string& arguments,
                  const TempFolder& folder, std::string* info) {
    static int counter = 0;
    std::string ready = folder.file("ready" + std::to_string(++counter) + ".txt");
    std::string path = std::strchr(program, '\\') ? program : labProgram(program);
    if (!child.start("\"" + path + "\" " + arguments + " \"" + ready + "\"")) return false;
    for (DWORD i = 0; i < kPatience / 50 && !fileExists(ready); ++i) {
        if (child.wait(0)) return false;
        Sleep(50);
    }
    if (info) *info = readFile(ready);
    return fileExists(ready);
}

bool seekProcess(ProcessEntry* list, uint32_t processId) {
    list->first();
    do {
        if (list->processId() == processId) return true;
    } while (list->next());
    return false;
}

std::string decodedBodyPattern() {
    const ProcessSignatureEntry& entry = drevokProfile.processSignature.groups[0].entries[0];
    std::string plain;
    for (uint32_t i = 0; i < entry.patternLength; ++i)
        plain.push_back(static_cast<char>(entry.pattern[i] - kEncodingOffset));
    return plain;
}

ProcessEntry* nativeList() { return buildNativeProcessList(); }
ProcessEntry* toolhelpList() { return buildToolhelpProcessList(); }
const ProviderRow kProviders[2] = {{"native", nativeList}, {"toolhelp", toolhelpList}};

bool seekThread(ThreadEntry* threads, uint32_t threadId) {
    threads->first();
    do {
        if (threads->threadId() == threadId) return true;
    } while (threads->next());
    return false;
}

uint32_t threadSuspendCount(uint32_t threadId) {
    UniqueHandle thread(kernel32::OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId));
    if (!thread) return 99;
    DWORD previous = SuspendThread(thread.get());
    if (previous == static_cast<DWORD>(-1)) return 99;
    ResumeThread(thread.get());
    return previous;
}
