#pragma once
#include <string>

#include "app/ResultCode.h"

class RunState;
struct QuarantineItem;

// Puts back one item that has been proven this machine's own, logs what came
// of it under its item file's name and counts it in `tally`.
void restoreItem(RunState& run, const std::string& fileName, const QuarantineItem& item,
                 RestoreTally& tally);
