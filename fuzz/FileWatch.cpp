/*
 * Swaps the addresses in this executable's import table for recorder functions that call the real
 * Windows function and log what it did to a path. InstallFileWatch has to come first, since it
 * also fills the pointers through which the recorders reach the real functions. ArmFileWatch then
 * ties the log to the calling thread. With no log, or on another thread, a recorder just passes
 * the call on. Taking or disarming hands the log over by swap and leaves it empty.
 */
#include "fuzz/FileWatch.h"
#include <string.h>

namespace
{

typedef HANDLE(WINAPI* CreateFileWFn)(LPCWSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE);
typedef BOOL(WINAPI* MoveFileExWFn)(LPCWSTR, LPCWSTR, DWORD);
typedef BOOL(WINAPI* MoveFileWFn)(LPCWSTR, LPCWSTR);
typedef BOOL(WINAPI* PathFn)(LPCWSTR);
typedef BOOL(WINAPI* CreateDirectoryWFn)(LPCWSTR, LPSECURITY_ATTRIBUTES);

// The recorders call through these, because calling the API by name would go through the patched
// slot and back into the recorder.
CreateFileWFn gCreateFileW;
MoveFileExWFn gMoveFileExW;
MoveFileWFn gMoveFileW;
PathFn gDeleteFileW;
CreateDirectoryWFn gCreateDirectoryW;
PathFn gRemoveDirectoryW;

// Both are set while a watch is armed; gLog points at the static vector inside ArmFileWatch.
DWORD gArmedThread = 0;
std::vector<FileOperation>* gLog = NULL;

bool Armed()
{
    return gLog != NULL && GetCurrentThreadId() == gArmedThread;
}

// A null path counts as absent. GetFileAttributesW is not hooked, so this check logs nothing
// itself.
bool Exists(LPCWSTR path)
{
    return path != NULL && GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

// Call it only when Armed() holds, as gLog is used unchecked. The path is resolved now, since a
// relative one depends on the current directory.
void Record(FileOperation::Kind kind, LPCWSTR path, bool existed, bool succeeded)
{
    FileOperation op;
    op.kind = kind;
    op.path = FullLowerPath(path != NULL ? path : L"");
    op.existed = existed;
    op.succeeded = succeeded;
    gLog->push_back(op);
}

HANDLE WINAPI WatchCreateFileW(LPCWSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                               DWORD flags, HANDLE templateFile)
{
    if (!Armed())
        return gCreateFileW(path, access, share, sa, disposition, flags, templateFile);
    // Must be asked before the call: after CREATE_ALWAYS the file is there either way.
    bool existed = Exists(path);
    HANDLE h = gCreateFileW(path, access, share, sa, disposition, flags, templateFile);
    bool ok = h != INVALID_HANDLE_VALUE;
    bool truncates = disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING;
    bool creates = disposition == CREATE_ALWAYS || disposition == CREATE_NEW || disposition == OPEN_ALWAYS;
    bool writes = (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE)) != 0;
    // Opening an existing file with write or delete access is logged as Truncate even if its
    // content stays, as with OPEN_ALWAYS and GENERIC_WRITE. Reading with OPEN_EXISTING logs
    // nothing, nor does OPEN_EXISTING on a missing file.
    if (existed && (truncates || writes))
        Record(FileOperation::Truncate, path, true, ok);
    else if (!existed && creates)
        Record(FileOperation::Create, path, false, ok);
    return h;
}

// One move gives two entries, MoveFrom then MoveTo, with the same result. A MoveTo that existed
// means the target was already there.
template <typename Move>
BOOL RecordMove(LPCWSTR from, LPCWSTR to, Move move)
{
    if (!Armed())
        return move();
    bool fromExisted = Exists(from), toExisted = Exists(to);
    BOOL ok = move();
    Record(FileOperation::MoveFrom, from, fromExisted, ok != FALSE);
    Record(FileOperation::MoveTo, to, toExisted, ok != FALSE);
    return ok;
}

BOOL WINAPI WatchMoveFileExW(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    return RecordMove(from, to, [&] { return gMoveFileExW(from, to, flags); });
}

BOOL WINAPI WatchMoveFileW(LPCWSTR from, LPCWSTR to)
{
    return RecordMove(from, to, [&] { return gMoveFileW(from, to); });
}

BOOL WINAPI WatchDeleteFileW(LPCWSTR path)
{
    if (!Armed())
        return gDeleteFileW(path);
    bool existed = Exists(path);
    BOOL ok = gDeleteFileW(path);
    Record(FileOperation::Delete, path, existed, ok != FALSE);
    return ok;
}

BOOL WINAPI WatchCreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES sa)
{
    if (!Armed())
        return gCreateDirectoryW(path, sa);
    bool existed = Exists(path);
    BOOL ok = gCreateDirectoryW(path, sa);
    Record(FileOperation::MakeFolder, path, existed, ok != FALSE);
    return ok;
}

BOOL WINAPI WatchRemoveDirectoryW(LPCWSTR path)
{
    if (!Armed())
        return gRemoveDirectoryW(path);
    bool existed = Exists(path);
    BOOL ok = gRemoveDirectoryW(path);
    Record(FileOperation::RemoveFolder, path, existed, ok != FALSE);
    return ok;
}

// original points at the global pointer that receives the real function's address.
struct Hook
{
    const char* name;
    void* replacement;
    void** original;
};

}

std::wstring FullLowerPath(const std::wstring& path)
{
    wchar_t buffer[1024];
    DWORD n = GetFullPathNameW(path.c_str(), 1024, buffer, NULL);
    // On success n excludes the terminating null; when the buffer is too small it is the size
    // needed, so 1024 or more means nothing usable was written. The path is then kept as given,
    // but still lowered: "C:/Tmp/A.xml" becomes "c:\tmp\a.xml" either way.
    std::wstring full = n > 0 && n < 1024 ? std::wstring(buffer, n) : path;
    for (wchar_t& c : full)
        if (c == L'/')
            c = L'\\';
    if (!full.empty())
        CharLowerBuffW(&full[0], (DWORD)full.size());
    return full;
}

bool InstallFileWatch()
{
    static bool installed = false;
    // A second pass would save the recorders as the originals, and each would then call itself
    // without end.
    if (installed)
        return true;
    Hook hooks[] = {
        { "CreateFileW", (void*)WatchCreateFileW, (void**)&gCreateFileW },
        { "MoveFileExW", (void*)WatchMoveFileExW, (void**)&gMoveFileExW },
        { "MoveFileW", (void*)WatchMoveFileW, (void**)&gMoveFileW },
        { "DeleteFileW", (void*)WatchDeleteFileW, (void**)&gDeleteFileW },
        { "CreateDirectoryW", (void*)WatchCreateDirectoryW, (void**)&gCreateDirectoryW },
        { "RemoveDirectoryW", (void*)WatchRemoveDirectoryW, (void**)&gRemoveDirectoryW },
    };
    BYTE* base = (BYTE*)GetModuleHandleW(NULL);
    IMAGE_DOS_HEADER* dos = (IMAGE_DOS_HEADER*)base;
    IMAGE_NT_HEADERS* nt = (IMAGE_NT_HEADERS*)(base + dos->e_lfanew);
    IMAGE_DATA_DIRECTORY dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (dir.VirtualAddress == 0)
        return false;
    int patched = 0;
    for (IMAGE_IMPORT_DESCRIPTOR* d = (IMAGE_IMPORT_DESCRIPTOR*)(base + dir.VirtualAddress); d->Name != 0; d++)
    {
        // Without the separate name table the functions can't be matched, as the loader has
        // overwritten the other table with addresses.
        if (d->OriginalFirstThunk == 0)
            continue;
        IMAGE_THUNK_DATA* names = (IMAGE_THUNK_DATA*)(base + d->OriginalFirstThunk);
        IMAGE_THUNK_DATA* slots = (IMAGE_THUNK_DATA*)(base + d->FirstThunk);
        // The two tables run in parallel: entry i of names describes the address in entry i of
        // slots.
        for (; names->u1.AddressOfData != 0; names++, slots++)
        {
            // An import by number carries no name to compare.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const char* name = (const char*)((IMAGE_IMPORT_BY_NAME*)(base + names->u1.AddressOfData))->Name;
            for (Hook& h : hooks)
            {
                if (strcmp(name, h.name) != 0)
                    continue;
                DWORD old;
                // Import slots may lie in read-only memory, so the protection is lifted for the
                // swap and then restored. The original is saved before the slot changes, so a
                // recorder never runs without it.
                VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &old);
                *h.original = (void*)slots->u1.Function;
                slots->u1.Function = (ULONG_PTR)h.replacement;
                VirtualProtect(&slots->u1.Function, sizeof(void*), old, &old);
                patched++;
            }
        }
    }
    // Functions that this executable does not import by name got no original above.
    for (Hook& h : hooks)
        if (*h.original == NULL)
            *h.original = (void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"), h.name);
    // One patched slot is enough for success; with none, a later call tries again.
    installed = patched > 0;
    return installed;
}

void ArmFileWatch()
{
    static std::vector<FileOperation> log;
    // Arming again drops whatever was not yet taken.
    log.clear();
    gArmedThread = GetCurrentThreadId();
    gLog = &log;
}

std::vector<FileOperation> DisarmFileWatch()
{
    std::vector<FileOperation> out;
    if (gLog != NULL)
        out.swap(*gLog);
    gLog = NULL;
    gArmedThread = 0;
    return out;
}

std::vector<FileOperation> TakeFileOperations()
{
    std::vector<FileOperation> out;
    if (gLog != NULL)
        out.swap(*gLog);
    return out;
}
