#pragma once
#include "app/RemovalRequest.h"
#include "app/ResultCode.h"
#include "run/RunHost.h"

// A restore (/RESTORE=<folder>), a run of its own instead of a removal: puts
// back the quarantine's items (or only the one /ITEM= names) that this machine
// can prove it stored, each logged, and reports the counts; the report is
// shown by `host` unless the request is silent. Nothing is written for an item
// that is damaged, from another computer or not tagged under this machine's
// secret, and a restore never makes a secret.
RunEnding runRestore(RemovalRequest& request, RunHost& host);
