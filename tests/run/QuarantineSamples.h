#pragma once
#include <string>
#include <vector>

#include "run/QuarantineItem.h"

// Items of every kind, and the secret and computer they are stored under, for
// the quarantine tests and their writer child (quarantine_writer.exe).
extern const uint8_t kSampleKey[kItemKeySize];
constexpr char kSampleComputer[] = "LABPC";

// One item per kind, File first, each with its own fields and content.
std::vector<QuarantineItem> sampleItems();

// Every field the same.
bool sameItem(const QuarantineItem& a, const QuarantineItem& b);
