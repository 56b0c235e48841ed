// Sibling libraries that lack functions, for the binding's missing-function
// paths: a master-data library with only ShowVersion, a print library without
// PrintPellor.
#include <cstdint>

#define EXPORT extern "C" __attribute__((visibility("default")))

#ifdef PARTIAL_KARTOTEQ
EXPORT void ShowVersion(void) {}
#endif

#ifdef PARTIAL_TISKAR
EXPORT void PrintSomethingElse(int32_t, int32_t) {}
#endif
