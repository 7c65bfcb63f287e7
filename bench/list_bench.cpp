// Painting of the lists on a device screen: one full paint of a kinetic list of 10,000 rows
// and one frame of a fling, each against a bare BitBlt of the same number of cached row
// bitmaps in the same run; the virtual list's paint of one screen against DrawText of the
// same visible rows; and the kinetic list's row cache while 10,000 rows are scrolled end to
// end. Times are the best of several runs of many paints each.
#include <windows.h>
#include <psapi.h>
#include <stdio.h>
#include <algorithm>
#include <functional>
#include <vector>
#include "afxwin.h"
#include "ui/Dpi.h"
#include "ui/ObjectListModel.h"
#include "ui/VKOItemRenderer.h"
#include "ui/VKOListObject.h"
#include "ui/VKOListView.h"
#include "ui/VirtualList.h"
#include "BenchTiming.h"

namespace
{

const int Rows = 10000;
const int Runs = 11;
const int PaintsPerRun = 200;

// Best time per call of f over Runs runs of PaintsPerRun calls, in seconds.
template <typename F>
double BestPerCall(F f)
{
    double best = 1e30;
    for (int r = 0; r < Runs; r++)
    {
        double start = Now();
        for (int i = 0; i < PaintsPerRun; i++)
            f(i);
        GdiFlush();
        best = std::min(best, (Now() - start) / PaintsPerRun);
    }
    return best;
}

// a and b in turns, so that both see the same machine.
template <typename A, typename B>
void BestOfBoth(A a, B b, double& timeA, double& timeB)
{
    timeA = timeB = 1e30;
    for (int i = 0; i < 5; i++)
    {
        timeA = std::min(timeA, BestPerCall(a));
        timeB = std::min(timeB, BestPerCall(b));
    }
}

void PumpPending()
{
    MSG msg;
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
    {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

class CHost : public CWnd
{
public:
    BOOL CreateHost(int cx, int cy)
    {
        LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursor(NULL, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
        return CreateEx(0, cls, L"list bench", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, cx, cy, NULL, NULL);
    }
};

void PaintNow(CWnd& wnd)
{
    wnd.Invalidate(FALSE);
    wnd.UpdateWindow();
}

// Bitmaps of rows drawn once by the renderer, as the list caches them: each selected in a DC
// of its own.
struct CRowBitmaps
{
    std::vector<HBITMAP> bitmaps;
    std::vector<HDC> dcs;
    int cx = 0, cy = 0;

    void Make(HDC hdcWindow, CVKOItemRenderer* pRenderer, CObjectListModel* pModel, int count, int width, int height)
    {
        cx = width;
        cy = height;
        for (int i = 0; i < count; i++)
        {
            HBITMAP hBitmap = CreateCompatibleBitmap(hdcWindow, width, height);
            HDC hdc = CreateCompatibleDC(hdcWindow);
            SelectObject(hdc, hBitmap);
            CCountedPtr row(new CVKOListItem(pModel->GetAt(i)));
            SetRect(&row->m_rect, 0, 0, width, height);
            row->m_nShade = i % 2 == 0;
            pRenderer->DrawItem(CDC::FromHandle(hdc), row);
            bitmaps.push_back(hBitmap);
            dcs.push_back(hdc);
        }
    }
    // What a paint must do at the least: each row's bitmap copied to the window once.
    void Blit(HDC hdcWindow, int offset)
    {
        for (size_t i = 0; i < bitmaps.size(); i++)
            BitBlt(hdcWindow, 0, (int)i * cy - offset, cx, cy, dcs[i], 0, 0, SRCCOPY);
    }
    ~CRowBitmaps()
    {
        for (HDC h : dcs)
            DeleteDC(h);
        for (HBITMAP h : bitmaps)
            DeleteObject(h);
    }
};

// A bare child window whose paint is the given drawing between BeginPaint and EndPaint:
// the least a window can do to show the same rows.
class CBareWindow
{
public:
    std::function<void(HDC)> draw;
    HWND hwnd = NULL;

    BOOL Create(HWND hParent, int cx, int cy)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = WndProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = L"bare list";
        RegisterClassW(&wc);
        hwnd = CreateWindowExW(0, L"bare list", L"", WS_CHILD | WS_VISIBLE, 0, 0, cx, cy, hParent, NULL,
                               wc.hInstance, this);
        return hwnd != NULL;
    }
    void Paint()
    {
        InvalidateRect(hwnd, NULL, FALSE);
        UpdateWindow(hwnd);
    }
    ~CBareWindow()
    {
        if (hwnd != NULL)
            DestroyWindow(hwnd);
    }

private:
    static LRESULT CALLBACK WndProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
    {
        if (msg == WM_NCCREATE)
            SetWindowLongPtrW(hwnd, GWLP_USERDATA, (LONG_PTR)((CREATESTRUCTW*)lp)->lpCreateParams);
        CBareWindow* self = (CBareWindow*)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
        if (msg == WM_ERASEBKGND)
            return 1;
        if (msg == WM_PAINT && self != NULL)
        {
            PAINTSTRUCT ps;
            HDC hdc = BeginPaint(hwnd, &ps);
            if (self->draw)
                self->draw(hdc);
            EndPaint(hwnd, &ps);
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wp, lp);
    }
};

SIZE_T PeakWorkingSet()
{
    PROCESS_MEMORY_COUNTERS counters = { sizeof(counters) };
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof(counters));
    return counters.PeakWorkingSetSize;
}

}

int main()
{
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    if (cx > 480 || cy > 640)
    {
        cx = ScaleX(240);
        cy = ScaleY(320);
    }
    printf("screen %dx%d at %d dpi, %d rows\n", cx, cy, GetScreenDpiX(), Rows);
    CHost host;
    if (!host.CreateHost(cx, cy))
    {
        printf("no window\n");
        return 1;
    }
    PumpPending();

    CVKOObjectList* pModel = new CVKOObjectList;
    for (int i = 0; i < Rows; i++)
    {
        CString text;
        text.Format(L"Package %05d  Storgata %d", i, i % 97);
        CVKOListObject* pRow = new CVKOListObject(text);
        pModel->Add(pRow);
        pRow->Release();
    }

    // The kinetic list view.
    {
        CVKOItemRenderer* pRenderer = new CVKOItemRenderer;
        CVKOListView list;
        list.SetModel(pModel);
        list.SetRenderer(pRenderer);
        list.SetAlternateRows(TRUE);
        list.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, cx, cy), &host, 1);
        int rowHeight = ScaleY(30);
        list.SetItemHeight(rowHeight);
        list.SetScrollPos(Rows * rowHeight / 2);
        PaintNow(list);
        PumpPending();

        int visible = (cy + rowHeight - 1) / rowHeight;
        int drawn = visible + 2;
        CRowBitmaps rows;
        HDC hdcList = GetDC(list.m_hWnd);
        rows.Make(hdcList, pRenderer, pModel, drawn, cx - list.GetScrollBarWidth(), rowHeight);
        ReleaseDC(list.m_hWnd, hdcList);
        CBareWindow bare;
        bare.Create(host.m_hWnd, cx, cy);
        int bareOffset = 0;
        bare.draw = [&](HDC hdc) { rows.Blit(hdc, bareOffset); };
        bare.Paint();

        double paint, blit;
        BestOfBoth([&](int) { PaintNow(list); }, [&](int) { bare.Paint(); }, paint, blit);
        printf("kinetic list, full paint of one screen (%d rows, all cached): %.1f us; a bare window's paint "
               "of %d cached row bitmaps: %.1f us; ratio %.2f (goal <= 1.5)\n",
               drawn, paint * 1e6, drawn, blit * 1e6, paint / blit);

        // A fling frame: the position moves on by a step of a quick fling (about 12 px every
        // 10 ms), now and then exposing a row that is drawn and cached.
        int base = list.GetScrollPos();
        int stepPx = ScaleY(12);
        double frame, frameBlit;
        int frameNo = 0;
        BestOfBoth(
            [&](int) {
                list.SetScrollPos(base + (++frameNo % 2000) * stepPx);
                PaintNow(list);
            },
            [&](int i) {
                bareOffset = (i * stepPx) % rowHeight;
                bare.Paint();
            },
            frame, frameBlit);
        printf("kinetic list, one fling frame: %.1f us; a bare window's paint of %d cached row bitmaps: %.1f us; "
               "ratio %.2f (goal <= 1.5)\n",
               frame * 1e6, drawn, frameBlit * 1e6, frame / frameBlit);
        DestroyWindow(bare.hwnd);
        bare.hwnd = NULL;

        // The row cache from end to end, one screen at a time less a row.
        int peak = 0;
        size_t peakBytes = 0;
        int end = Rows * rowHeight - cy;
        int step = std::max(rowHeight, (visible - 1) * rowHeight);
        double start = Now();
        int paints = 0;
        for (int pos = 0;; pos += step)
        {
            list.SetScrollPos(std::min(pos, end));
            PaintNow(list);
            paints++;
            peak = std::max(peak, list.GetCacheCount());
            peakBytes = std::max(peakBytes, list.GetCacheBytes());
            if (pos >= end)
                break;
        }
        double elapsed = Now() - start;
        printf("row cache over %d rows end to end: peak %d entries (capacity %d), %.1f KB of row bitmaps; "
               "%d paints, %.1f us each\n",
               Rows, peak, list.GetCacheCapacity(), peakBytes / 1024.0, paints, elapsed / paints * 1e6);
        list.DestroyWindow();
        pRenderer->Release();
    }

    // The virtual list: one screen of owner-drawn rows against DrawText of the same rows.
    {
        CPtrArray items;
        for (int i = 0; i < Rows; i++)
            items.Add(pModel->GetAt(i));
        CVirtualList list;
        list.CreateList(WS_CHILD | WS_VISIBLE, CRect(0, 0, cx, cy), &host, 2);
        list.InsertColumn(0, L"");
        list.SetItems(&items);
        list.SetRowHeight(ScaleY(30));
        list.Refresh();
        list.EnsureVisible(Rows / 2, FALSE);
        PaintNow(list);
        PumpPending();

        int top = list.GetTopIndex();
        int perPage = list.GetCountPerPage() + 1;
        std::vector<CRect> rects;
        for (int i = 0; i < perPage; i++)
        {
            CRect rc;
            list.GetItemRect(top + i, &rc, LVIR_BOUNDS);
            rects.push_back(rc);
        }
        CBareWindow bare;
        bare.Create(host.m_hWnd, cx, cy);
        HFONT hFont = (HFONT)list.SendMessage(WM_GETFONT);
        bare.draw = [&](HDC hdc) {
            HGDIOBJ hOldFont = SelectObject(hdc, hFont);
            SetBkMode(hdc, TRANSPARENT);
            for (int i = 0; i < perPage; i++)
            {
                CString caption = pModel->GetAt(top + i)->GetText();
                CRect rc = rects[i];
                rc.left += ScaleX(2);
                DrawText(hdc, caption, caption.GetLength(), &rc, DT_END_ELLIPSIS | DT_NOPREFIX | DT_VCENTER);
            }
            SelectObject(hdc, hOldFont);
        };
        bare.Paint();
        double paint, text;
        BestOfBoth([&](int) { PaintNow(list); }, [&](int) { bare.Paint(); }, paint, text);
        printf("virtual list, paint of one screen (%d rows): %.1f us; a bare window's DrawText of the same rows: %.1f us; ratio "
               "%.2f (goal <= 2)\n",
               perPage, paint * 1e6, text * 1e6, paint / text);
        list.DestroyWindow();
    }

    pModel->Release();
    printf("peak working set %.1f MB\n", PeakWorkingSet() / (1024.0 * 1024.0));
    host.DestroyWindow();
    return 0;
}
