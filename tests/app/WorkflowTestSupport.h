#pragma once
// What the inspection and driver-route tests share: a process controller that is also the
// workflows' host, queueing into a real outgoing queue in a temporary folder (or refusing,
// as a queue whose folder can't be written does); the queued documents read back into a
// tree with expat; and the message box of the moment with its text.
#include "ui/KeypadTestSupport.h"
#include "app/OutgoingMessage.h"
#include "app/OutgoingQueue.h"
#include "app/QueueService.h"
#include "app/WorkflowHost.h"
#include "support/TempDir.h"
#include "ui/ImageProvider.h"
#include "ui/MessageBoxDlg.h"
#include "ui/VKOHeader.h"
#include "ui/VKOListView.h"
#include "ui/VKOProcessController.h"

#include <expat.h>

#include <functional>
#include <typeinfo>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace workflowtest
{

class CTestHost : public CVKOProcessController, public CWorkflowHost
{
public:
    explicit CTestHost(const std::wstring& queueFolder)
        : queue(queueFolder.c_str()), service(&queue, NULL), images(NewImageProviderChain(TRUE))
    {
    }
    virtual CImageProvider* GetImageProvider() const { return images.get(); }
    virtual CString Enqueue(const CXMLElement* pDocument)
    {
        enqueueCalls++;
        CString guid = service.Enqueue(pDocument);
        if (!guid.IsEmpty())
            guids.push_back((LPCTSTR)guid);
        return guid;
    }
    // The content of each queued document, in order.
    std::vector<std::wstring> Queued()
    {
        std::vector<std::wstring> contents;
        for (const std::wstring& guid : guids)
        {
            COutgoingMessage* pEntry = queue.GetEntry(guid.c_str());
            contents.push_back(pEntry != NULL ? (LPCTSTR)pEntry->GetContent() : L"<gone>");
            if (pEntry != NULL)
                pEntry->Release();
        }
        return contents;
    }

    COutgoingQueue queue;
    CQueueService service;
    std::unique_ptr<CImageProvider> images;
    std::vector<std::wstring> guids;
    int enqueueCalls = 0;
};

// One element of a document as expat read it.
struct Node
{
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    std::vector<Node> children;

    std::vector<std::wstring> AttributeNames() const
    {
        std::vector<std::wstring> names;
        for (const auto& a : attributes)
            names.push_back(a.first);
        return names;
    }
    std::wstring Attr(const wchar_t* pszName) const
    {
        for (const auto& a : attributes)
            if (a.first == pszName)
                return a.second;
        return L"<none>";
    }
};

// The document's root; a root named "<unreadable>" when expat refused the text.
inline Node ParseDocument(const std::wstring& text)
{
    struct State
    {
        Node root;
        std::vector<Node*> open;
    } state;
    XML_Parser parser = XML_ParserCreate(L"UTF-8");
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* pData, const XML_Char* name, const XML_Char** attrs) {
            State* s = (State*)pData;
            Node* pNode;
            if (s->open.empty())
                pNode = &s->root;
            else
            {
                s->open.back()->children.push_back(Node());
                pNode = &s->open.back()->children.back();
            }
            pNode->name = name;
            for (int i = 0; attrs[i] != NULL; i += 2)
                pNode->attributes.push_back({ attrs[i], attrs[i + 1] });
            s->open.push_back(pNode);
        },
        [](void* pData, const XML_Char*) { ((State*)pData)->open.pop_back(); });
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), NULL, 0, NULL, NULL);
    std::string utf8(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &utf8[0], n, NULL, NULL);
    if (XML_Parse(parser, utf8.data(), (int)utf8.size(), 1) != XML_STATUS_OK)
        state.root.name = L"<unreadable>";
    XML_ParserFree(parser);
    return state.root;
}

// The shown top page of a process that the controller still holds, as a T; NULL otherwise.
template <class T> T* ShownTopPage(const CVKOProcessController* pController, CVKOProcess* pProcess)
{
    if (!pController->HoldsProcess(pProcess))
        return NULL;
    CVKOWnd* pPage = pProcess->GetTopPage();
    return pPage != NULL && pPage->IsWindowVisible() ? dynamic_cast<T*>(pPage) : NULL;
}

// The same, once it shows.
template <class T> T* WaitShownTopPage(const CVKOProcessController* pController, CVKOProcess* pProcess)
{
    T* pPage = NULL;
    EXPECT_TRUE(pagetest::PumpUntil([&] { return (pPage = ShownTopPage<T>(pController, pProcess)) != NULL; }))
        << typeid(T).name();
    return pPage;
}

// A pen's tap on a list row, a third of the way in.
inline void TapRow(CVKOListView& list, int index)
{
    int y = list.GetItemHeight() * index + list.GetItemHeight() / 2;
    CRect rc;
    list.GetClientRect(&rc);
    LPARAM pt = MAKELPARAM(rc.Width() / 3, y);
    ::PostMessage(list.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, pt);
    ::PostMessage(list.m_hWnd, WM_LBUTTONUP, 0, pt);
}

// A pen's tap on the page header's back button.
inline void TapBack(CVKOWnd* pPage)
{
    CRect back = pPage->GetHeader()->GetBackButtonRect();
    ASSERT_FALSE(back.IsRectEmpty());
    LPARAM pt = MAKELPARAM(back.CenterPoint().x, back.CenterPoint().y);
    ::PostMessage(pPage->GetHeader()->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, pt);
    ::PostMessage(pPage->GetHeader()->m_hWnd, WM_LBUTTONUP, 0, pt);
}

// The message box shown now, or NULL.
inline CMessageBoxDlg* ShownBox()
{
    HWND hwnd = dlgtest::ActiveDialog();
    return hwnd != NULL ? dynamic_cast<CMessageBoxDlg*>(CWnd::FromHandlePermanent(hwnd)) : NULL;
}

// Runs what and answers the message box it shows (IDOK: OK or Yes, IDCANCEL: No); the box's
// text, once the box is gone and what it set off has run.
inline std::wstring AnswerBox(std::function<void()> what, UINT answer)
{
    std::wstring text = L"<no box>";
    dlgtest::CModalScript script;
    script.Then([] { return ShownBox() != NULL; }, [&] {
        text = (LPCTSTR)ShownBox()->GetText();
        ::PostMessage(ShownBox()->m_hWnd, WM_COMMAND, answer, 0);
    });
    script.Start();
    what();
    EXPECT_TRUE(pagetest::PumpUntil([&] { return script.Done() && ShownBox() == NULL; }));
    script.Stop();
    for (int i = 0; i < 3; i++)
        pagetest::Pump();
    return text;
}

} // namespace workflowtest
