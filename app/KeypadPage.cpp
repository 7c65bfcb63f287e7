/*
 * Builds the header, soft-key bar and keypad in CreateContent and sends the different ways to
 * confirm or cancel to two virtual methods. Derived pages supply the keypad's setup and the
 * reaction to OK and Cancel, and call Answer before they fire or close so that only the first
 * answer counts.
 */
#include "app/KeypadPage.h"
#include "ui/Dpi.h"
#include "ui/VKOFormLayout.h"
#include "ui/VKOHeader.h"
#include "ui/VKOSoftKeyBar.h"
#include "resources/resource.h"

IMPLEMENT_DYNAMIC(CKeypadPage, CVKOLayoutWnd)

BEGIN_MESSAGE_MAP(CKeypadPage, CVKOLayoutWnd)
    ON_COMMAND(IDOK, &CKeypadPage::OnOkCommand)
    ON_COMMAND(IDCANCEL, &CKeypadPage::OnCancelCommand)
END_MESSAGE_MAP()

CKeypadPage::CKeypadPage(UINT nTitleId)
    : m_pKeypad(NULL), m_nTitleId(nTitleId), m_bAnswered(FALSE)
{
}

CKeypadPage::~CKeypadPage()
{
    // The page's window first, while the layout that holds the keypad is still there; the
    // keypad's window goes with it.
    if (m_hWnd != NULL)
        DestroyWindow();
    delete m_pKeypad;
    m_pKeypad = NULL;
}

void CKeypadPage::CreateContent(const RECT& rect)
{
    CString title;
    title.LoadString(m_nTitleId);
    CVKOHeader* pHeader = GetOrCreateHeader(title, ScaleY(25));
    // Subscribed only when nothing is there yet, so one tap on the header can't run OnKeypadCancel
    // twice.
    if (pHeader->m_buttonCallbacks.IsEmpty())
        pHeader->m_buttonCallbacks.Subscribe(new CMemberDelegate(this, &CKeypadListener::OnKeypadCancel));

    m_pSoftKeyBar->EnableSip(FALSE);
    if (RecreatesBarFirst())
        RecreateSoftKeyBar();

    CVKOLayoutWnd::CreateContent(rect);

    // At a scale of 1 the small icon is used; at a scale of 2, ScaleY(1) gives 2 and the VGA icon
    // is taken. It is set before the keypad is made.
    CKeypadWnd::SetDefaultBackspaceIcon(ScaleY(1) == 1 ? IDB_PNG_BACKSPACE : IDB_PNG_BACKSPACE_VGA);
    m_pKeypad = NewKeypad();
    m_pKeypad->SetThemedButtons(TRUE);
    ConfigureKeypad(m_pKeypad);
    CRect client(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    // If this fails, the keypad object remains until the destructor but gets no row in the layout.
    if (m_pKeypad->Create(client))
    {
        m_pKeypad->GetSoftKeyBar()->EnableSip(FALSE);
        m_pLayout->AddRow(m_pKeypad, _T(""), ROW_FILL_ALONE | ROW_EDGE_TO_EDGE, 1);
    }

    if (!RecreatesBarFirst())
        RecreateSoftKeyBar();
}

CKeypadWnd* CKeypadPage::NewKeypad()
{
    return new CKeypadWnd(this, this);
}

BOOL CKeypadPage::Answer()
{
    if (m_bAnswered)
        return FALSE;
    m_bAnswered = TRUE;
    return TRUE;
}

void CKeypadPage::OnKeypadKey(const CString& text)
{
    (void)text;
}

void CKeypadPage::OnOkCommand()
{
    OnKeypadOk();
}

void CKeypadPage::OnCancelCommand()
{
    OnKeypadCancel();
}
