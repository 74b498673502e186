#include "process/CriticalProcess.h"

ProcessIdentity identityOf(ProcessEntry* process) {
    return {process->processId(), process->name(), process->imagePath()};
}

bool isCriticalProcess(ProcessEntry* process) { return isCriticalProcess(identityOf(process)); }

void FoundProcess::take(ProcessEntry* process) {
    found_ = true;
    id_ = process->processId();
    const char* name = process->name();
    const char* path = process->imagePath();
    name_ = name ? name : "";
    pathRead_ = path != nullptr;
    path_ = path ? path : "";
}

FoundProcess FoundProcess::byId(uint32_t processId) {
    FoundProcess found(processId);
    OwnedList<ProcessEntry> processes(createProcessList(false));
    if (!processes) return found;
    do {
        if (processes->processId() == processId) {
            found.take(processes.get());
            break;
        }
    } while (processes->next());
    return found;
}

FoundProcess FoundProcess::owningThread(uint32_t threadId) {
    FoundProcess found(0);
    OwnedList<ProcessEntry> processes(createProcessList(false));
    if (!processes) return found;
    do {
        OwnedList<ThreadEntry> threads(processes->threads());
        if (!threads) continue;
        do {
            if (threads->threadId() == threadId) {
                found.take(processes.get());
                return found;
            }
        } while (threads->next());
    } while (processes->next());
    return found;
}

ProcessIdentity FoundProcess::identity() const {
    if (!found_) return {id_, nullptr, nullptr};
    return {id_, name_.c_str(), pathRead_ ? path_.c_str() : nullptr};
}
