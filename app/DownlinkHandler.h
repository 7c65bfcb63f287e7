#pragma once
// Turns the server's data elements, and the same elements read back from the user's files,
// into changes of the data store. The server's stream reaches it on the connection's receive
// thread, the files on the user-interface thread; every change goes through the store's lock.
#include "afx.h"
#include "afxcoll.h"
#include "app/EventCodeIcon.h"
#include "messaging/XMLFileReader.h"

class CDataStore;
class CMainController;
class CEventCode;
class CEventStatus;
class CArticle;

// An event code's "ip" may name only a plain file in the user's folder: any name of 1 to
// MaxIconNameLength characters that a file name can hold, except a name with a path
// separator or a character a file name cannot hold, one ending in a dot or a blank (which
// the system drops, so "." and ".." too), a device name (with any extension), the user's
// own files and folders ("data.dat", "package_header_history.dat", "img", and their
// temporary files) and the form of the temporary files of writes.
BOOL IsSafeIconFileName(LPCTSTR pszName);

class CDownlinkHandler : public CXMLElementHandler
{
public:
    // pController receives the server's answers and the messages for the user; it may be
    // NULL (answers are then dropped).
    CDownlinkHandler(CDataStore* pStore, CMainController* pController);
    // Releases the records still being built.
    virtual ~CDownlinkHandler();

    virtual void OnStartElement(void* userData, LPCTSTR name, LPCTSTR* attributes);
    virtual void OnEndElement(void* userData, LPCTSTR name);
    virtual void OnCharacterData(void* userData, LPCTSTR text, int length);

    // Icons whose bytes came with their event code but could not be written since the last
    // "ecs" (the user is told once per list).
    int GetUnsavedIconCount() const { return m_nUnsavedIcons; }

protected:
    void OnEventCode(LPCTSTR* attributes);
    void OnLocation(LPCTSTR* attributes);
    void OnEventStatus(LPCTSTR* attributes);
    void OnEventFieldValue(LPCTSTR* attributes);
    void OnSetting(LPCTSTR* attributes);
    void OnReliableResponse(LPCTSTR* attributes);
    void OnArticle(LPCTSTR* attributes);
    void OnHistoryItem(LPCTSTR* attributes);

private:
    // Checks and decodes the icon bytes of "ic" and writes them to the event code's file:
    // the icon with its picture (a reference for the caller), or NULL when the bytes were
    // refused or not written.
    CEventCodeIcon* SaveIcon(const CString& name, LPCTSTR pszBase64);
    // The event code's icon file, decoded when first drawn; one per file name within a list.
    void AttachIcon(CEventCode* pCode, CEventCodeIcon* pSaved);
    void ForgetIcons();
    void ReportUnsavedIcon();

    CDataStore* m_pStore;
    CMainController* m_pController;
    CEventCode* m_pEventCode;
    CEventStatus* m_pEventStatus;
    CArticle* m_pArticle;
    int m_nUnsavedIcons;
    // File name (in lower case) to its icon, for the current list.
    CMapStringToPtr m_icons;

    CDownlinkHandler(const CDownlinkHandler&) = delete;
    CDownlinkHandler& operator=(const CDownlinkHandler&) = delete;
};
