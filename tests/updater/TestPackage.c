/* The update package of the updater tests: a signed program with a few megabytes of data,
   so that a download of it reports progress in many steps. It is never run. Test code only. */
#include <windows.h>

__attribute__((used)) static const unsigned char kPayload[3 * 1024 * 1024] = { 1, 2, 3, 4 };

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrev, LPWSTR pszCmdLine, int nShow)
{
    (void)hInstance;
    (void)hPrev;
    (void)pszCmdLine;
    (void)nShow;
    return *(volatile const unsigned char*)&kPayload[1];
}
