#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>

int main(int argc, char** argv)
{
    // A crash must fail the test, not wait for someone to close an error box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    // Each test checks its own clean-up; ending here keeps a thread that a library left
    // behind (Winsock's, the multimedia timer's) from holding the exit up under Wine.
    fflush(stdout);
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), (UINT)result);
    return result;
}
