// The real Win32 API is ready as the process starts.
#include "test_platform.h"

void ReadyTestPlatform() {}
