#pragma once
// Sees every file that the program's code creates, truncates, moves, deletes or makes a
// folder of: the file calls of this executable's import table are routed through recorders
// while a watch is armed. All of the program's code is linked into this executable, so no
// write of it passes unseen (the C run-time's own file calls, which it uses only for reading,
// are the exception).
#include "fuzz/Fuzz.h"

struct FileOperation
{
    enum Kind { Create, Truncate, MoveFrom, MoveTo, Delete, MakeFolder, RemoveFolder };
    Kind kind;
    std::wstring path;      // full path in lower case
    bool existed;           // the file (or folder) was there before the call
    bool succeeded;
};

// Installs the recorders once; FALSE when the import table could not be changed.
bool InstallFileWatch();

// Records the calls of the current thread until Disarm; other threads are not recorded.
void ArmFileWatch();
std::vector<FileOperation> DisarmFileWatch();
// What was recorded since the watch was armed, and a fresh start for the rest.
std::vector<FileOperation> TakeFileOperations();

std::wstring FullLowerPath(const std::wstring& path);
