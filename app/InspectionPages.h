#pragma once
// The pages of an inspection control: the inspection page ("Inspection control") with the
// departure's route number, the counted articles and the Add article and Finish buttons;
// the article selection page (the catalogue's articles not counted yet); and the article
// count page, a digit keypad. Each reports to the process that pushed it only through its
// events. User-interface thread only.
#include "app/KeypadPage.h"
#include "ui/CustomButton.h"
#include "ui/CustomEdit.h"
#include "ui/VKOLayoutWnd.h"
#include "ui/VKOListView.h"

class CArticle;
class CDataStore;
class CImageProvider;
class CInspection;
class CVKOObjectList;

class CInspectionWnd : public CVKOLayoutWnd
{
    DECLARE_DYNAMIC(CInspectionWnd)

public:
    enum
    {
        RouteFieldId = 33900,
        AddArticleId = 33901,
        FinishId = 33902
    };

    // Takes a reference on the inspection; the images (NULL: buttons without image) are
    // not owned.
    CInspectionWnd(CInspection* pInspection, CImageProvider* pImages);
    virtual ~CInspectionWnd();

    // The back key, the header's "Cancel" and IDCANCEL: once a route number or an article
    // has been given the user is asked before that work is thrown away.
    virtual void OnClose();

    CCustomEdit& GetRouteField() { return m_routeField; }
    CCustomButton& GetAddButton() { return m_addButton; }
    CCustomButton& GetFinishButton() { return m_finishButton; }
    CVKOListView& GetList() { return m_list; }

    CDelegateList m_routeNumberEvent;   // no arguments
    CDelegateList m_addArticleEvent;    // no arguments
    CDelegateList m_articleEvent;       // the tapped CArticle
    CDelegateList m_finishEvent;        // no arguments

protected:
    virtual void CreateContent(const RECT& rect);
    virtual void OnRefresh();

    void OnArticleSelected(WPARAM wObject, LPARAM lRow);
    void OnAddClicked(WPARAM, LPARAM);
    void OnFinishClicked(WPARAM, LPARAM);
    afx_msg void OnRouteFieldFocus();
    DECLARE_MESSAGE_MAP()

    CImageProvider* m_pImages;
    CInspection* m_pInspection;
    CVKOObjectList* m_pArticles;
    CCustomEdit m_routeField;
    CCustomButton m_addButton;
    CCustomButton m_finishButton;
    CVKOListView m_list;
};

// The count of one article on a digit keypad. OK with a count fires the count event with the
// article, its count set, and closes; OK on an empty field beeps. Only digits are taken, so
// nothing but a typed 0 reads as a count of 0 (which removes the article).
class CArticleCountWnd : public CKeypadPage
{
    DECLARE_DYNAMIC(CArticleCountWnd)

public:
    enum { MaxCountDigits = 9 };   // any such count fits an int

    // Takes a reference on the article.
    explicit CArticleCountWnd(CArticle* pArticle);
    virtual ~CArticleCountWnd();

    virtual void OnKeypadCancel();
    virtual void OnKeypadOk();

    CArticle* GetArticle() const { return m_pArticle; }

    CDelegateList m_countEvent;   // the CArticle

protected:
    virtual void CreateContent(const RECT& rect);
    virtual void ConfigureKeypad(CKeypadWnd* pKeypad);
    virtual BOOL RecreatesBarFirst() const { return FALSE; }

    CArticle* m_pArticle;
};

// The catalogue's articles that the inspection does not hold yet, in catalogue order; a tap
// fires the article event with the catalogue's article.
class CSelectArticleWnd : public CVKOLayoutWnd
{
    DECLARE_DYNAMIC(CSelectArticleWnd)

public:
    // The store is not owned; a reference is taken on the inspection.
    CSelectArticleWnd(CDataStore* pStore, CInspection* pInspection);
    virtual ~CSelectArticleWnd();

    CVKOListView& GetList() { return m_list; }
    CVKOObjectList* GetArticles() const { return m_pArticles; }

    CDelegateList m_articleEvent;   // the catalogue's CArticle

protected:
    virtual void CreateContent(const RECT& rect);
    virtual void OnRefresh();

    void OnArticleSelected(WPARAM wObject, LPARAM lRow);

    CDataStore* m_pStore;
    CVKOObjectList* m_pArticles;
    CInspection* m_pInspection;
    CVKOListView m_list;
};
