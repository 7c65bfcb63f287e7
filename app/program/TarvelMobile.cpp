// The program: its one application object. The framework gives it its entry point and its
// single-instance guard.
#include "app/TarvelApp.h"

CTarvelApp theApp;
