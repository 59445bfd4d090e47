// Every test leaves the process as it found it, so that each test program passes run as one
// process as well as one test per process: what a test changed of the process-wide state and
// left behind fails that test, named, and is put back for the tests after it.
#pragma once

// Registers the check around every test with GoogleTest; call it once, after InitGoogleTest.
void CheckProcessStateAroundEachTest();
