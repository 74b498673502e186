#pragma once
#include "app/RemovalRequest.h"
#include "app/ResultCode.h"
#include "run/RunHost.h"

// The removal procedure, from the log's creation to the reboot offer, as the
// request asks and reporting to `host`. The share passwords are wiped once the
// run has no more use for them, before the report is shown; a run that ends at
// a declined password prompt keeps them for the next Start.
RunEnding runRemoval(RemovalRequest& request, RunHost& host);

// Called with each run's fresh state before its first step: test programs
// preset a run's tallies through it. Null in the tool.
extern void (*runStarted)(RunState& run);

// Shows the profile's closing note; true when its document was opened (Yes).
bool showClosingNote(RunHost& host);
