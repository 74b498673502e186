#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

#include "platform/CriticalProcesses.h"

// Every change the tool makes to the machine passes here: each action is one
// call of this class, which does it (or, in a run that only reports, leaves it
// undone and answers that it failed, with ERROR_ACCESS_DENIED) and counts it.
// A run mode that changes what an action does is one decision in this class,
// not a condition in every subsystem. The build refuses the calls that change
// the machine anywhere else in the sources (tools/check-machine-changes.sh).
// Code that works outside any run (the process library's own offer, the
// scanning engine's file callbacks) uses an object of its own.
class MachineActions {
public:
    MachineActions() = default;
    MachineActions(const MachineActions&) = delete;
    MachineActions& operator=(const MachineActions&) = delete;

    // From now on every action is withheld: nothing on the machine changes.
    void withholdChanges() { withholding_ = true; }
    bool withholding() const { return withholding_; }
    // Actions done, and actions withheld, since the run began.
    uint32_t changesMade() const { return made_; }
    uint32_t changesWithheld() const { return withheld_; }
    // Actions refused because they would remove a Windows system file or end
    // or freeze a process Windows cannot run without.
    uint32_t changesRefused() const { return refused_; }

    // Processes and threads. `process` is the process ended, or the one whose
    // thread is ended or suspended: a process Windows cannot run without
    // (platform/CriticalProcesses.h) is never ended, nor is any of its threads
    // ended or suspended, whichever step asks (refused: false,
    // ERROR_ACCESS_DENIED, counted in changesRefused()).
    bool terminateProcess(HANDLE handle, const ProcessIdentity& process);
    bool terminateThread(HANDLE thread, const ProcessIdentity& process);
    // Both give the thread's previous suspend count when they succeed.
    bool suspendThread(HANDLE thread, const ProcessIdentity& process,
                       uint32_t* previousCount = nullptr);
    bool resumeThread(HANDLE thread, uint32_t* previousCount = nullptr);

    // Services.
    bool stopService(SC_HANDLE service, SERVICE_STATUS* status);
    bool deleteService(SC_HANDLE service);

    // The registry; answers as the registry calls do.
    LONG setValue(HKEY key, const char* name, DWORD type, const BYTE* data, DWORD size);
    LONG deleteValue(HKEY key, const char* name);
    LONG deleteKey(HKEY parent, const char* subKey);
    // Opens the key with all access, made first when it does not exist.
    LONG createKey(HKEY parent, const char* subKey, HKEY* opened);
    // A user's hive under `root` as `name`, and out again; ERROR_CALL_NOT_IMPLEMENTED
    // where the system has no hive loading.
    LONG loadHive(HKEY root, const char* name, const char* hiveFile);
    LONG unloadHive(HKEY root, const char* name);

    // Files. A Windows system file (platform/CriticalSystemFiles.h) is never
    // deleted or moved away, whichever step asks: deleteFile, moveFile from
    // such a path and deleteAtRestart are refused (false, ERROR_ACCESS_DENIED,
    // counted in changesRefused()). Only replaceFile and replaceAtRestart put
    // another complete file in its place.
    bool deleteFile(const char* path);
    bool moveFile(const char* from, const char* to);
    // Puts the complete file `fresh`, which lies in `folder` like `path`, in
    // place of `path` so that at every moment one complete file exists: on NT
    // one MoveFileExA that replaces the old file; where that cannot be done (the
    // 95 family, or a file NT will not replace in one step) the old file steps
    // aside under a unique name in the folder and `fresh` takes its place, the
    // old one put back when it cannot. A Windows system file is never stepped
    // aside on NT: while it is in use it stays as it is. On success `aside`
    // names the old file when it stepped aside (empty otherwise), which the
    // caller removes; on failure nothing has moved.
    bool replaceFile(const char* folder, const char* path, const char* fresh,
                     char (&aside)[MAX_PATH]);
    // Gives the file at `path`, in `folder`, the content `content` the same way:
    // the content goes to a file of its own unique name in the folder, is read
    // back, and replaces the old file. On failure the old file stays (or is put
    // back) and no new file is left. Needs no call the 95 family lacks.
    bool replaceContent(const char* folder, const char* path, const std::string& content);
    // At the next start of Windows, deletes `path`, or puts `source` in its
    // place: MoveFileExA on NT; on the 95 family a "NUL=path" or "path=source"
    // line, in short names (its reader knows no others), in WININIT.INI's
    // [rename] section, the file edited and replaced as above. Refused when
    // `path` (deleted) or `source` (moved away) is a Windows system file.
    bool deleteAtRestart(const char* path);
    bool replaceAtRestart(const char* path, const char* source);
    bool copyFile(const char* from, const char* to);
    bool setAttributes(const char* path, DWORD attributes);
    bool createDirectory(const char* path);
    // The creation, last-access and last-write times of a file opened for writing.
    bool setFileTimes(HANDLE file, const FILETIME& creation, const FILETIME& access,
                      const FILETIME& write);
    // At the file pointer of a file opened for writing: true when all `length`
    // bytes were written; `written` (when given) is what WriteFile wrote, and
    // stays 0 when it failed.
    bool writeFile(HANDLE file, const void* bytes, DWORD length, DWORD* written = nullptr);
    // Cuts the file at its file pointer.
    bool cutFile(HANDLE file);

    // Shares and the Guest account, through the network library each family
    // has (svrapi.dll on the 95 family, netapi32.dll on NT); answers as those
    // calls do, or -1 when the library or the call is missing.
    // True when the family's library has both share-changing calls: without
    // them share securing changes nothing at all.
    static bool shareCalls9xPresent();
    static bool shareCallsNTPresent();
    long setShare9x(const char* name, const void* record, unsigned short size);
    long deleteShare9x(const char* name);
    long setShareNT(const wchar_t* name, const void* record);
    long deleteShareNT(const wchar_t* name);
    long removeGuestFromAdministrators();
    // `wasDisabled` (when given) tells whether the account was disabled already.
    long disableGuest(bool* wasDisabled = nullptr);

    // The resident scanner's pause and resume, and anything else that changes
    // the machine through code of another maker: true when it may be called.
    bool mayCallOutside();

    // The restart; true when Windows accepted it.
    bool reboot(UINT flags, DWORD reason);

private:
    // True when the action may go ahead; a withheld one sets ERROR_ACCESS_DENIED.
    bool begin();
    // An action that would remove a Windows system file or end a process
    // Windows cannot run without: false, with ERROR_ACCESS_DENIED.
    bool refuse();
    template <typename Result>
    Result done(Result result, bool succeeded) {
        if (succeeded) ++made_;
        return result;
    }

    bool withholding_ = false;
    uint32_t made_ = 0;
    uint32_t withheld_ = 0;
    uint32_t refused_ = 0;
};

// The call that restarts Windows: ExitWindowsEx, unless a test program has put
// a recorder of its own in its place (the lab machine must stay up).
extern BOOL(WINAPI* exitWindowsRoutine)(UINT flags, DWORD reason);
