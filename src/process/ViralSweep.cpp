#include "process/ViralSweep.h"

#include <cstdio>
#include <cstring>

#include "process/CriticalProcess.h"
#include "profile/ActiveProfile.h"
#include "run/RunState.h"

namespace {

constexpr size_t kStatusRoom = 260;

bool listedByName(const char* name) {
    const char* const* names = profile().processNames;
    if (!names) return false;
    for (; *names && **names; ++names)
        if (_stricmp(*names, name) == 0) return true;
    return false;
}

void showProcess(RunState& run, const char* name) {
    char status[kStatusRoom];
    std::snprintf(status, sizeof(status), "process: %s", name);
    run.setStatus(status);
}

// A detection-only run names the process once, in its acting pass.
void reportViralProcess(RunState& run, ProcessEntry* process, bool critical) {
    ++run.counters.processesFound;
    if (critical)
        run.log.message(
            "Detection only: the process \"%s\" is viral, and Windows cannot run without it. A "
            "removal run would leave it running too; it was left running.",
            process->name());
    else
        run.log.message(
            "Detection only: the process \"%s\" is viral. A removal run would end it; it was "
            "left running.",
            process->name());
}

// Ending (or freezing) a process Windows cannot live without stops the machine
// at once: it is left running whichever route found it, and the run says so.
void handleViralProcess(RunState& run, ProcessEntry* process, bool act) {
    if (run.actions.withholding()) {
        if (act) reportViralProcess(run, process, isCriticalProcess(process));
        return;
    }
    if (isCriticalProcess(process)) {
        if (!act) return;
        ++run.counters.processesLeftRunning;
        run.log.message(
            "The process \"%s\" is viral, but Windows cannot run without it. It was left "
            "running: clean the machine offline or after a restart.",
            process->name());
        return;
    }
    if (act) run.quarantine.keepRecord(ItemKind::Process, process->name());
    if (act && terminateViralProcess(run.actions, process)) {
        ++run.counters.processesTerminated;
        run.log.message("The process \"%s\" is viral. It has been terminated.", process->name());
        return;
    }
    bool suspended = suspendProcessThreads(run.actions, process);
    if (!act) return;
    if (suspended)
        run.log.message("The process \"%s\" is viral. It has been suspended.", process->name());
    else
        run.log.message("The process \"%s\" is viral. But it can't be touched.", process->name());
}

void handleViralThread(RunState& run, ProcessEntry* process, uint32_t threadId, bool act) {
    if (run.actions.withholding()) {
        if (!act) return;
        ++run.counters.threadsFound;
        run.log.message(
            "Detection only: a thread of the process \"%s\" is viral. A removal run would end the "
            "thread; it was left running.",
            process->name());
        return;
    }
    if (act && terminateViralThread(run.actions, process, threadId)) {
        ++run.counters.threadsTerminated;
        run.log.message(
            "The process \"%s\" contained a viral thread (%08X). The thread was terminated.",
            process->name(), threadId);
        return;
    }
    bool suspended = suspendViralThread(run.actions, process, threadId);
    if (!act) return;
    if (suspended)
        run.log.message(
            "The process \"%s\" contained a viral thread (%08X). The thread was suspended.",
            process->name(), threadId);
    else
        run.log.message(
            "The process \"%s\" contained a viral thread (%08X). The thread could not be touched.",
            process->name(), threadId);
}

// Examines the threads of a process that is not viral as a whole; true when
// one of them is.
bool sweepThreads(RunState& run, ProcessEntry* process, bool act) {
    OwnedList<ThreadEntry> threads(process->threads());
    if (!threads) return false;
    bool found = false;
    bool critical = false;
    do {
        uint32_t routine;
        {
            OwnedList<ModuleEntry> modules(process->modules());
            routine = resolveThreadRoutine(threads.get(), modules.get());
        }
        if (routine != 0 && process->processId() != 0 && matchesSignature(process, routine)) {
            if (!found) critical = isCriticalProcess(process);
            found = true;
            if (!critical)
                handleViralThread(run, process, threads->threadId(), act);
            else if (act && !run.actions.withholding())
                run.log.message(
                    "The process \"%s\" contained a viral thread (%08X), but Windows cannot run "
                    "without the process. It was left running: clean the machine offline or "
                    "after a restart.",
                    process->name(), threads->threadId());
        }
    } while (threads->next());
    if (critical && act && run.actions.withholding())
        reportViralProcess(run, process, true);
    else if (critical && act)
        ++run.counters.processesLeftRunning;
    return found;
}

// One pass over a fresh process list; false in *listed when none could be made.
bool sweepPass(RunState& run, bool act, bool* listed) {
    OwnedList<ProcessEntry> processes(createProcessList(false));
    *listed = processes != nullptr;
    if (!processes) return false;
    bool found = false;
    do {
        ProcessEntry* process = processes.get();
        showProcess(run, process->name());
        bool viral = listedByName(process->name()) ||
                     (process->processId() != 0 && matchesSignature(process, 0));
        if (viral) {
            found = true;
            handleViralProcess(run, process, act);
        } else if (profile().sweepThreads && sweepThreads(run, process, act)) {
            found = true;
        }
    } while (processes->next());
    return found;
}

}  // namespace

bool sweepViralProcesses(RunState& run) {
    bool listed = false;
    if (!sweepPass(run, false, &listed)) return listed;
    Sleep(0);
    sweepPass(run, true, &listed);
    return listed;
}
