#include <windows.h>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // A test must never stop on a critical-error dialog that nobody can answer.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
