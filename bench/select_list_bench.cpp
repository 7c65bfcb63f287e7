// Type-ahead filtering in the selection list over 10,000 items: one keystroke's filter (the
// matches collected and handed to the list) against a plain linear scan of the same texts
// (each item's text read, folded as the dialog folds it, and searched) in the same run.
// Goal: ratio <= 2. The whole keystroke with the list painted again is printed beside it.
#include "BenchTiming.h"
#include "forms/SelectListDlg.h"
#include "ui/Dpi.h"

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace
{

const int Items = 10000;
const int Rounds = 20;

const wchar_t* const Towns[] = { L"Oslo", L"Bergen", L"Trondheim", L"Tromsø", L"Ålesund", L"Bodø", L"Østfold",
                                 L"Stavanger", L"Kristiansand", L"Drammen" };

// What a caller without the dialog's folded texts would do: every text read, lower-cased and
// searched, on every keystroke.
size_t LinearScan(const CPtrArray& items, const wchar_t* filter, std::vector<void*>& hits)
{
    hits.clear();
    std::wstring lower = filter;
    CSelectListDlg::FoldText(lower);
    for (INT_PTR i = 0; i < items.GetSize(); i++)
    {
        std::wstring text = (LPCTSTR)((CVKOObject*)items[i])->GetText();
        CSelectListDlg::FoldText(text);
        if (wcsstr(text.c_str(), lower.c_str()) != NULL)
            hits.push_back(items[i]);
    }
    return hits.size();
}

struct Figures
{
    const wchar_t* filter;
    size_t matches;
    double dialog;
    double linear;
    double painted;
};

CSelectListDlg* g_pDlg = NULL;
CPtrArray* g_pItems = NULL;
std::vector<Figures> g_figures;
double g_first = 0;

void CALLBACK Measure(HWND, UINT, UINT_PTR id, DWORD)
{
    if (g_pDlg->GetSafeHwnd() == NULL || !g_pDlg->IsWindowVisible())
        return;
    ::KillTimer(NULL, id);
    const wchar_t* filters[] = { L"o", L"os", L"ber", L"07", L"0700", L"trom", L"zz" };
    // The first keystroke folds the texts once.
    double t0 = Now();
    g_pDlg->FilterItems(_T("k"));
    g_first = Now() - t0;
    std::vector<void*> hits;
    for (const wchar_t* f : filters)
    {
        Figures fig = { f, 0, 1e9, 1e9, 1e9 };
        CVirtualList& list = g_pDlg->GetList();
        for (int r = 0; r < Rounds; r++)
        {
            // Hidden, the list is not painted: the filter alone.
            list.ShowWindow(SW_HIDE);
            double a = Now();
            g_pDlg->FilterItems(f);
            double b = Now();
            LinearScan(*g_pItems, f, hits);
            double c = Now();
            list.ShowWindow(SW_SHOW);
            list.UpdateWindow();
            double d = Now();
            g_pDlg->FilterItems(f);
            double e = Now();
            fig.dialog = b - a < fig.dialog ? b - a : fig.dialog;
            fig.linear = c - b < fig.linear ? c - b : fig.linear;
            fig.painted = e - d < fig.painted ? e - d : fig.painted;
        }
        fig.matches = (size_t)g_pDlg->GetShownItems().GetSize();
        if (fig.matches != hits.size())
            printf("filter %ls: the dialog shows %d, the scan found %d\n", f, (int)fig.matches, (int)hits.size());
        g_figures.push_back(fig);
    }
    g_pDlg->PostMessage(WM_COMMAND, IDCANCEL, 0);
}

}

int main()
{
    CPtrArray items;
    for (int i = 0; i < Items; i++)
    {
        CString text;
        text.Format(_T("Customer %05d %s"), i, Towns[i % 10]);
        items.Add(new CVKOListObject(text));
    }
    CSelectListDlg dlg;
    dlg.SetTitle(_T("Customer"));
    dlg.SetItems(items);
    dlg.SetCustomMatch(FALSE);
    dlg.SetContainsMatch(TRUE);
    g_pDlg = &dlg;
    g_pItems = &items;
    ::SetTimer(NULL, 0, 50, &Measure);
    dlg.DoModal();

    printf("screen %dx%d at %d dpi, %d items, best of %d rounds\n", GetSystemMetrics(SM_CXSCREEN),
           GetSystemMetrics(SM_CYSCREEN), GetScreenDpiX(), Items, Rounds);
    printf("first keystroke (texts folded once): %.3f ms\n", g_first * 1000);
    printf("%-10s %8s %11s %11s %7s %15s\n", "filter", "matches", "filter ms", "linear ms", "ratio", "painted too ms");
    double worst = 0;
    for (const Figures& f : g_figures)
    {
        double ratio = f.linear > 0 ? f.dialog / f.linear : 0;
        worst = ratio > worst ? ratio : worst;
        printf("%-10ls %8d %11.3f %11.3f %7.2f %15.3f\n", f.filter, (int)f.matches, f.dialog * 1000, f.linear * 1000,
               ratio, f.painted * 1000);
    }
    printf("worst ratio %.2f (goal <= 2)\n", worst);
    for (INT_PTR i = 0; i < items.GetSize(); i++)
        delete (CVKOListObject*)items[i];
    return g_figures.empty() ? 1 : 0;
}
