// The outgoing queue's costs on this machine: adding one entry (its file written whole and
// flushed) against a bare write + flush + move of the same bytes, and loading a queue of
// 10,000 files at start with its peak memory, against reading the same files raw, in turns
// (the first turn of either would otherwise pay for a cold file cache).
#include <windows.h>
#include <psapi.h>
#include <stdio.h>
#include <algorithm>
#include <string>
#include <vector>
#include "afx.h"
#include "app/OutgoingMessage.h"
#include "app/OutgoingQueue.h"
#include "messaging/GuidText.h"
#include "messaging/XMLElement.h"
#include "BenchTiming.h"

namespace
{

// Adds and loads are sized apart because each add waits for a flush to disk, while the load files
// are written without one.
const int kAdds = 1000;
const int kLoadFiles = 10000;
const int kLoadTurns = 5;

// Works on its own copy, so the caller's samples stay in the order they were measured. With an
// even count it takes the upper of the two middle values: 1000 adds give index 500, 5 turns give
// index 2. An empty vector gives 0.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

// A registration of ten packages as the device queues it: about 2 KB of document text.
CString SampleDocument(int n)
{
    CXMLElement ph(_T("ph"));
    CString guid;
    NewGuidText(guid);
    ph.AddAttribute(_T("pg"), guid);
    ph.AddAttribute(_T("ev"), _T("DELIVERED"));
    ph.AddAttribute(_T("en"), _T("Delivered to customer"));
    ph.AddAttribute(_T("lo"), _T("LOC-0042"));
    // The quotes and the ampersand have to be escaped in XML, so the sample covers that work too.
    ph.AddAttribute(_T("ln"), _T("Warehouse \"North\" & dock 3"));
    ph.AddAttributeInt64(_T("ts"), 1700000000 + n);
    ph.AddAttribute(_T("sn"), _T("J. Jansen"));
    ph.AddAttributeDouble(_T("lat"), 52.370216);
    ph.AddAttributeDouble(_T("lon"), 4.895168);
    for (int i = 0; i < 10; i++)
    {
        CXMLElement* pl = new CXMLElement(_T("pl"), TRUE);
        CString barcode;
        // Each n has ten numbers of its own: n = 0 gives 0 to 9, n = 1 gives 10 to 19.
        barcode.Format(_T("3SABCD%010d"), n * 10 + i);
        pl->AddAttribute(_T("ba"), barcode);
        pl->AddAttributeInt64(_T("ts"), 1700000000 + n + i);
        pl->AddAttributeDouble(_T("w"), 2.5 + i);
        pl->AddAttribute(_T("pev"), _T("STATUS-OK-CONFIRMED"));
        ph.AddChild(pl);
    }
    CString text = ph.GetXml();
    // Pads the text with dummy lines inside the root. The 5 is the length of the closing </ph>, so
    // this holds only while GetXml ends the text with exactly that tag. One insert adds 21
    // characters, so a padded text ends up with 2000 to 2020; a longer one is left as it is.
    while (text.GetLength() < 2000)
        text.Insert(text.GetLength() - 5, _T("<pl ba=\"pad\" ts=\"0\"/>"));
    return text;
}

// Fills the caller's counters as well as returning the working set, because main also prints their
// PeakPagefileUsage. Both are high-water marks of the whole process and do not go down when memory
// is freed.
SIZE_T PeakWorkingSet(PROCESS_MEMORY_COUNTERS& counters)
{
    counters.cb = sizeof(counters);
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

// Deletes the files directly in the folder and then the folder itself. It does not descend into
// subfolders, and a folder that still has one stays, so nested folders must be removed from the
// inside out.
void RemoveFolder(const CString& folder)
{
    WIN32_FIND_DATA found;
    HANDLE search = FindFirstFile(folder + _T("\\*"), &found);
    if (search != INVALID_HANDLE_VALUE)
    {
        do
        {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFile(folder + _T("\\") + found.cFileName);
        } while (FindNextFile(search, &found));
        // The search handle has to be closed first, as an open one keeps the directory from
        // disappearing.
        FindClose(search);
    }
    RemoveDirectory(folder);
}

// Succeeds only if every byte was written. An existing file of that name is replaced.
BOOL WriteRawFile(const CString& path, const std::string& bytes, BOOL flush)
{
    HANDLE file = CreateFile(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL) && written == bytes.size();
    // The flush stands first in the condition so that it runs even after a failed write, without
    // hiding that failure.
    if (flush)
        ok = FlushFileBuffers(file) && ok;
    CloseHandle(file);
    return ok;
}

} // namespace

int main()
{
    TCHAR temp[MAX_PATH];
    GetTempPath(MAX_PATH, temp);
    CString base;
    // GetTempPath ends its result with a backslash, so none is added here. The process id keeps
    // two runs at the same time apart.
    base.Format(_T("%squeue-bench-%lu"), temp, GetCurrentProcessId());
    CreateDirectory(base, NULL);
    CString loadFolder = base + _T("\\load");
    CString addFolder = base + _T("\\add");
    CString floorFolder = base + _T("\\floor");
    // addFolder is not created here; its first use is by the queue constructed on it below.
    CreateDirectory(loadFolder, NULL);
    CreateDirectory(floorFolder, NULL);

    // The files of a queue of 10,000 entries, as the queue writes them.
    CString document = SampleDocument(0);
    std::string fileBytes;
    {
        COutgoingMessage entry;
        entry.SetContent(document);
        CString guid;
        NewGuidText(guid);
        entry.SetGuid(guid);
        CXMLElement* element = entry.ToXml();
        CString text = element->GetXml();
        // The element from ToXml belongs to the caller.
        delete element;
        // Keeps one byte per character, which is right only because the sample text is plain
        // ASCII.
        for (int i = 0; i < text.GetLength(); i++)
            fileBytes += (char)text[i];
    }
    for (int i = 0; i < kLoadFiles; i++)
    {
        CString guid;
        NewGuidText(guid);
        std::string bytes = fileBytes;
        // Every file is the same entry with its own guid patched in, so all have the same size.
        // The 6 skips guid=" to reach the value. This relies on the entry's own attribute being
        // the first match and on guid texts of 36 characters, hyphens included.
        size_t at = bytes.find("guid=\"") + 6;
        for (int k = 0; k < 36; k++)
            bytes[at + k] = (char)guid[k];
        if (!WriteRawFile(loadFolder + _T("\\") + guid + _T(".msg"), bytes, FALSE))
        {
            printf("cannot write the load files\n");
            return 1;
        }
    }

    // Raw reads of the same files, the floor of the load, in turns with the queue's loads: the
    // same listing and order, the same open, and one read of the listed size and a byte more,
    // whose short count shows the end, as the load needs.
    auto rawRead = [&](size_t& bytes) {
        bytes = 0;
        WIN32_FIND_DATA found;
        HANDLE search = FindFirstFile(loadFolder + _T("\\*"), &found);
        std::vector<char> buffer(1 << 16);
        do
        {
            // In a do-while loop, continue jumps to the FindNextFile condition, so the search
            // still moves on.
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            HANDLE file = CreateFile(loadFolder + _T("\\") + found.cFileName, GENERIC_READ, FILE_SHARE_READ, NULL,
                                     OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
            DWORD read = 0;
            // For a file listed with 2500 bytes this asks for 2501 and gets 2500. The buffer caps
            // the request at 65,536 bytes.
            if (ReadFile(file, &buffer[0], std::min<DWORD>(found.nFileSizeLow + 1, (DWORD)buffer.size()), &read, NULL))
                bytes += read;
            CloseHandle(file);
        } while (FindNextFile(search, &found));
        FindClose(search);
    };
    std::vector<double> loads, rawLoads, loadRatios;
    size_t rawBytes = 0;
    int loadedCount = 0, rewritten = 0;
    PROCESS_MEMORY_COUNTERS before, after;
    SIZE_T peakBefore = 0, peakAfter = 0;
    for (int turn = 0; turn < kLoadTurns; turn++)
    {
        double rawStart = Now();
        rawRead(rawBytes);
        rawLoads.push_back(Now() - rawStart);

        // Peaks only grow, so just the first load can show its own rise. The reading comes after
        // the raw read, so that what the raw read used is not charged to the load.
        if (turn == 0)
            peakBefore = PeakWorkingSet(before);
        double loadStart = Now();
        // The constructor does the loading, so it alone is timed; the deletion below falls outside
        // the clock.
        COutgoingQueue* loaded = new COutgoingQueue(loadFolder);
        loads.push_back(Now() - loadStart);
        if (turn == 0)
            peakAfter = PeakWorkingSet(after);
        loadedCount = loaded->GetCount();
        rewritten = loaded->GetRewrittenCount();
        delete loaded;
        // Both times come from the same turn, so a slow spell of the machine tends to affect both
        // sides of the ratio.
        loadRatios.push_back(loads.back() / rawLoads.back());
        if (loadedCount != kLoadFiles)
        {
            printf("load %d found %d of %d entries\n", turn + 1, loadedCount, kLoadFiles);
            return 1;
        }
    }
    double load = *std::min_element(loads.begin(), loads.end());
    double rawLoad = *std::min_element(rawLoads.begin(), rawLoads.end());

    // Adds one by one, each file written whole and flushed, against the bare write + flush +
    // move of a file of the same size.
    std::vector<double> addTimes, floorTimes;
    {
        // The block ends the queue's life before its folder is removed at the end.
        COutgoingQueue queue(addFolder);
        for (int i = 0; i < kAdds; i++)
        {
            COutgoingMessage* entry = new COutgoingMessage();
            CString guid;
            NewGuidText(guid);
            entry->SetGuid(guid);
            entry->SetContent(document);
            // The entry is fully prepared by now, so the clock covers Add alone.
            double start = Now();
            BOOL added = queue.Add(entry);
            addTimes.push_back(Now() - start);
            entry->Release();
            if (!added)
            {
                printf("add failed\n");
                return 1;
            }

            CString target = floorFolder + _T("\\") + guid + _T(".msg");
            start = Now();
            // Runs right after the matching add, so both meet the disk in a similar state. The
            // move happens only if the write and flush succeeded.
            BOOL ok = WriteRawFile(target + _T(".tmp"), fileBytes, TRUE)
                      && MoveFileEx(target + _T(".tmp"), target, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
            floorTimes.push_back(Now() - start);
            if (!ok)
            {
                printf("floor write failed\n");
                return 1;
            }
        }
    }

    double add = Median(addTimes), floor = Median(floorTimes);
    printf("entry size: %d characters of document, %u bytes of file\n", document.GetLength(), (unsigned)fileBytes.size());
    printf("add one entry (written whole, flushed): median %.3f ms over %d adds\n", add * 1000, kAdds);
    printf("floor: bare write + flush + move of %u bytes: median %.3f ms (add / floor = %.2f)\n",
           (unsigned)fileBytes.size(), floor * 1000, floor > 0 ? add / floor : 0.0);
    // A best load of 0.5 s over 10,000 files prints as 500.0 ms and 50.0 us per file.
    printf("load %d files at start: best %.1f ms (%.1f us per file), median %.1f ms, %d entries, %d rewritten\n",
           kLoadFiles, load * 1000, load * 1e6 / kLoadFiles, Median(loads) * 1000, loadedCount, rewritten);
    // Sorted for the smallest and largest ratio. Best against best may pair different turns: loads
    // of 10 and 12 ms against raw reads of 8 and 6 ms give 10 / 6 = 1.67, while the turns give
    // 1.25 and 2.00.
    std::vector<double> sortedRatios = loadRatios;
    std::sort(sortedRatios.begin(), sortedRatios.end());
    printf("floor: raw read of the same %u bytes: best %.1f ms, median %.1f ms; load / floor = %.2f (best against best; "
           "goal <= 1.3); turn by turn min %.2f / median %.2f / max %.2f over %d turns\n",
           (unsigned)rawBytes, rawLoad * 1000, Median(rawLoads) * 1000, rawLoad > 0 ? load / rawLoad : 0.0,
           sortedRatios.front(), Median(loadRatios), sortedRatios.back(), kLoadTurns);
    // The working set peaks are unsigned, and their difference cannot wrap because the later peak
    // is never below the earlier one.
    printf("peak memory of the load: working set +%.1f MB (%.1f -> %.1f MB), pagefile +%.1f MB (%.1f -> %.1f MB)\n",
           (double)(peakAfter - peakBefore) / 1048576.0, peakBefore / 1048576.0, peakAfter / 1048576.0,
           ((double)after.PeakPagefileUsage - (double)before.PeakPagefileUsage) / 1048576.0,
           before.PeakPagefileUsage / 1048576.0, after.PeakPagefileUsage / 1048576.0);

    RemoveFolder(loadFolder);
    RemoveFolder(addFolder);
    RemoveFolder(floorFolder);
    // Comes last, since a directory must be empty to be removed.
    RemoveDirectory(base);
    return 0;
}
