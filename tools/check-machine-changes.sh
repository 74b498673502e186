#!/usr/bin/env bash
# Fails when a file of src/ calls (or looks up) a Windows call that changes the
# machine outside the action layer (src/run/*Actions*.cpp), where every change
# the tool makes is done and counted once.
set -euo pipefail
cd "$(dirname "$0")/.."

# The calls that change the machine: processes and threads, services, the
# registry, files, WININIT.INI and pending renames, shares and accounts, the restart.
calls='TerminateProcess|TerminateThread|SuspendThread|ResumeThread|ControlService|DeleteService'
calls+='|ChangeServiceConfig[AW]?|RegSetValueEx[AW]?|RegSetValue[AW]?|RegDeleteValue[AW]?'
calls+='|RegCreateKey[AW]?|RegCreateKeyEx[AW]?|RegDeleteKey[AW]?|RegDeleteKeyEx[AW]?|RegLoadKey[AW]?|RegUnLoadKey[AW]?|RegReplaceKey[AW]?'
calls+='|RegRestoreKey[AW]?|DeleteFile[AW]?|MoveFile[AW]?|MoveFileEx[AW]?|CopyFile[AW]?'
calls+='|SetFileAttributes[AW]?|SetFileTime|WriteFile|SetEndOfFile|WritePrivateProfileString[AW]?'
calls+='|WriteProfileString[AW]?|RemoveDirectory[AW]?|CreateDirectory[AW]?|NetShareSetInfo'
calls+='|NetShareDel|NetShareAdd|NetUserSetInfo|NetUserDel|NetLocalGroupDelMembers'
calls+='|NetLocalGroupAddMembers|ExitWindowsEx|InitiateSystemShutdown[AW]?'

# Files that write only what is the tool's own, never the machine's: the log,
# the scanning engine's private folder, the quarantine's store and its secret,
# the lazily bound slots, which name the calls without making them, and
# WININIT.INI's reader, whose all-null profile write only flushes a cached copy.
own='src/run/RunLog.cpp src/engine/DefinitionsArchive.cpp src/engine/DefinitionsFolder.cpp'
own+=' src/run/QuarantineFolder.cpp src/run/MachineSecret.cpp src/run/SecretKeySecurity.cpp'
own+=' src/platform/LazyCalls.cpp src/platform/LazyCalls.h src/platform/LazyCallTable.cpp'
own+=' src/platform/WininitFile.cpp'

status=0
while IFS= read -r hit; do
  file=${hit%%:*}
  case $file in src/run/*Actions*.cpp) continue ;; esac
  [[ " $own " == *" $file "* ]] && continue
  echo "$hit: a change to the machine outside the action layer (src/run/MachineActions.h)" >&2
  status=1
done < <(grep -rnE --include='*.cpp' --include='*.h' \
           "(^|[^A-Za-z0-9_])($calls)[[:space:]]*(\(|\")" src | grep -vE '^[^:]+:[0-9]+:[[:space:]]*//' || true)
exit $status
