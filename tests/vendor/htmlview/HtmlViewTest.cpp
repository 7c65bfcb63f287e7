// Test build of "htmlview.dll": registers the display window class, keeps the document it is
// fed (answering WM_GETTEXT with it) and shows its text with the tags left out, so that a
// screenshot shows what the viewer was given.
#include "HtmlViewTestMessages.h"
#include "devices/HtmlViewApi.h"
#include <string>

namespace
{

// The library's own instance, under which the window class is registered and removed. The handle a
// caller passes to InitHTMLControl is kept apart, just to be reported to a test.
HINSTANCE g_hModule;
HINSTANCE g_hInitInstance;

// One per display window, created in WM_NCCREATE and deleted in WM_NCDESTROY. New text clears
// complete, so the flag tells whether the end came after the last text.
struct Document
{
    std::wstring text;
    bool complete = false;
};

// NULL before WM_NCCREATE and after WM_NCDESTROY, so callers check the result.
Document* DocumentOf(HWND hWnd)
{
    return (Document*)GetWindowLongPtrW(hWnd, GWLP_USERDATA);
}

// The text as it would read: tags dropped, line breaks for the tags that break lines, the
// common entities as their characters.
std::wstring Readable(const std::wstring& html)
{
    std::wstring out;
    size_t i = 0;
    static const struct
    {
        const wchar_t* name;
        wchar_t c;
    } kEntities[] = { { L"&amp;", L'&' }, { L"&lt;", L'<' }, { L"&gt;", L'>' }, { L"&quot;", L'"' }, { L"&nbsp;", L' ' } };
    // Each pass consumes an entity, one plain character or a whole tag, so i moves forward until
    // the text ends or an unclosed tag stops the loop.
    while (i < html.size())
    {
        if (html[i] == L'&')
        {
            // Names match by exact case and with their semicolon. An unknown entity keeps its
            // ampersand, and the rest of it follows as plain text.
            bool known = false;
            for (const auto& entity : kEntities)
            {
                size_t n = wcslen(entity.name);
                if (html.compare(i, n, entity.name) == 0)
                {
                    out += entity.c;
                    i += n;
                    known = true;
                    break;
                }
            }
            if (!known)
                out += html[i++];
            continue;
        }
        if (html[i] != L'<')
        {
            out += html[i++];
            continue;
        }
        // A tag without its end hides the remaining text. As the document is read anew at each
        // paint, text added later can still complete it.
        size_t end = html.find(L'>', i);
        if (end == std::wstring::npos)
            break;
        // The whole content between the brackets is compared, so BR matches br after lowering, but
        // a br with attributes or a space before its slash gives no line break.
        std::wstring tag = html.substr(i + 1, end - i - 1);
        for (wchar_t& c : tag)
            c = (wchar_t)towlower(c);
        if (tag == L"br" || tag == L"br/" || tag == L"/p" || tag == L"/h1" || tag == L"/h2" || tag == L"/li"
            || tag == L"/div")
            out += L"\r\n";
        else if (tag == L"li")
            out += L"- ";
        i = end + 1;
    }
    return out;
}

// Serves both WM_PAINT and WM_PRINTCLIENT, so a captured picture matches the screen. It fills the
// background itself because WM_ERASEBKGND leaves that undone.
void Paint(HWND hWnd, HDC hdc)
{
    RECT rc;
    GetClientRect(hWnd, &rc);
    FillRect(hdc, &rc, (HBRUSH)GetStockObject(WHITE_BRUSH));
    Document* pDoc = DocumentOf(hWnd);
    if (pDoc != NULL)
    {
        int dpi = GetDeviceCaps(hdc, LOGPIXELSY);
        // Nine points become 12 pixels at 96 dpi and 24 at 192; the minus sign asks for character
        // height. The margin of 4 scales to 8 in the same way.
        HFONT hFont = CreateFontW(-MulDiv(9, dpi, 72), 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0,
                                  L"Tahoma");
        HGDIOBJ hOld = SelectObject(hdc, hFont);
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, RGB(0, 0, 0));
        InflateRect(&rc, -MulDiv(4, dpi, 96), -MulDiv(4, dpi, 96));
        std::wstring text = Readable(pDoc->text);
        // Without DT_NOPREFIX an ampersand in the text would vanish and underline the next
        // character.
        DrawTextW(hdc, text.c_str(), (int)text.size(), &rc, DT_WORDBREAK | DT_NOPREFIX);
        // The font must be out of the device context before it is deleted.
        SelectObject(hdc, hOld);
        DeleteObject(hFont);
    }
}

LRESULT CALLBACK DisplayProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Document* pDoc = DocumentOf(hWnd);
    switch (message)
    {
    case WM_NCCREATE:
        // The break leads on to DefWindowProcW, whose result lets the creation of the window
        // continue.
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, (LONG_PTR) new Document());
        break;
    case WM_NCDESTROY:
        delete pDoc;
        SetWindowLongPtrW(hWnd, GWLP_USERDATA, 0);
        break;
    case WM_SETTEXT:
        if (pDoc == NULL)
            break;
        pDoc->text = lParam != 0 ? (LPCWSTR)lParam : L"";
        pDoc->complete = false;
        InvalidateRect(hWnd, NULL, TRUE);
        return TRUE;
    case WM_GETTEXTLENGTH:
        return pDoc != NULL ? (LRESULT)pDoc->text.size() : 0;
    case WM_GETTEXT:
    {
        if (pDoc == NULL || wParam == 0 || lParam == 0)
            return 0;
        // wParam counts the terminator too: with 10 characters and room for 6, 5 are copied and 5
        // is returned. The check for 0 above keeps wParam - 1 from wrapping.
        size_t n = pDoc->text.size() < wParam - 1 ? pDoc->text.size() : wParam - 1;
        memcpy((void*)lParam, pDoc->text.data(), n * sizeof(wchar_t));
        ((wchar_t*)lParam)[n] = 0;
        return (LRESULT)n;
    }
    case DTM_ADDTEXTW:
        if (pDoc != NULL && lParam != 0)
        {
            pDoc->text += (LPCWSTR)lParam;
            pDoc->complete = false;
            InvalidateRect(hWnd, NULL, TRUE);
        }
        return 0;
    case DTM_ENDOFSOURCE:
        if (pDoc != NULL)
        {
            // Set before the parent is told, so a parent that sends HTMLTEST_IS_COMPLETE while
            // handling the notice gets 1. SendMessageW returns after the handling, so the header
            // may live on the stack.
            pDoc->complete = true;
            NMHDR header = { hWnd, (UINT_PTR)GetDlgCtrlID(hWnd), HTMLTEST_NOTIFY_COMPLETE };
            SendMessageW(GetParent(hWnd), WM_NOTIFY, header.idFrom, (LPARAM)&header);
        }
        return 0;
    case HTMLTEST_IS_COMPLETE:
        return pDoc != NULL && pDoc->complete ? 1 : 0;
    case HTMLTEST_GET_INIT_INSTANCE:
        return (LRESULT)g_hInitInstance;
    case WM_PAINT:
    {
        PAINTSTRUCT ps;
        HDC hdc = BeginPaint(hWnd, &ps);
        Paint(hWnd, hdc);
        EndPaint(hWnd, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        Paint(hWnd, (HDC)wParam);
        return 0;
    case WM_ERASEBKGND:
        // Claims the erasing as done; Paint covers the whole client area, which avoids flicker.
        return 1;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

}

extern "C" {

BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    // Windows does not remove a DLL's window classes when it unloads, and a class left behind
    // would point to a procedure that is gone.
    if (dwReason == DLL_PROCESS_ATTACH)
        g_hModule = hInstance;
    else if (dwReason == DLL_PROCESS_DETACH)
        UnregisterClassW(HTMLVIEW_DISPLAY_CLASS, g_hModule);
    return TRUE;
}

BOOL WINAPI InitHTMLControl(HINSTANCE hInstance)
{
    g_hInitInstance = hInstance;
    WNDCLASSW wc = {};
    // A repeated call succeeds without registering again, which would fail for an existing class.
    // The caller's handle has been recorded by then, so the latest one is reported.
    if (GetClassInfoW(g_hModule, HTMLVIEW_DISPLAY_CLASS, &wc))
        return TRUE;
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = DisplayProc;
    // Must be the same handle that DllMain unregisters with, not the caller's.
    wc.hInstance = g_hModule;
    wc.hCursor = LoadCursor(NULL, IDC_ARROW);
    wc.lpszClassName = HTMLVIEW_DISPLAY_CLASS;
    return RegisterClassW(&wc) != 0;
}

}
