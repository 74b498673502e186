// The stored-pattern encoding a generated profile defines; the matcher is
// fuzzed with the default threat's values.
#include "profile/Patterns.h"

const uint8_t kEncodingOffset = 0x3C;
const uint8_t kWildcard = 0xEE;
