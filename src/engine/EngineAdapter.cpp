#include "engine/EngineAdapter.h"

std::unique_ptr<EngineAdapter> createEngineAdapter() { return nullptr; }
