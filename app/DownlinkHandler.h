#pragma once
// Turns the server's data elements, and the same elements read back from the user's files,
// into changes of the data store. The server's stream reaches it on the connection's receive
// thread, the files on the user-interface thread; every change goes through the store's lock.
#include "afx.h"
#include "messaging/XMLFileReader.h"

class CDataStore;
class CMainController;
class CEventCode;
class CEventStatus;
class CArticle;

// Largest event-code icon that is written or loaded, in bytes, and largest picture side in
// pixels: an icon is drawn at a few dozen pixels, and the receive thread must never be held
// up by a huge picture.
enum { MaxIconFileBytes = 256 * 1024, MaxIconSide = 512, MaxIconNameLength = 64 };

// An event code's "ip" may name only a plain file in the user's folder: 1 to
// MaxIconNameLength letters, digits, "-", "_" and ".", not starting or ending with ".",
// without "..", not a device name (with any extension) and not one of the user's own files
// or folders ("data.dat", "package_header_history.dat", their temporary files, "img").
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
    // Writes the icon bytes of "ic" to the event code's file; FALSE when they were refused
    // or not written.
    BOOL WriteIcon(const CString& name, LPCTSTR pszBase64);
    void LoadIcon(CEventCode* pCode);
    void ReportUnsavedIcon();

    CDataStore* m_pStore;
    CMainController* m_pController;
    CEventCode* m_pEventCode;
    CEventStatus* m_pEventStatus;
    CArticle* m_pArticle;
    int m_nUnsavedIcons;

    CDownlinkHandler(const CDownlinkHandler&) = delete;
    CDownlinkHandler& operator=(const CDownlinkHandler&) = delete;
};
