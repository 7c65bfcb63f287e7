// The editors that the application installs for the property window: the stored signature
// value written and read back point for point, unreadable values refused whole, a signature
// row edited through the real signature dialog with the pen, a picture row through the
// scripted camera, the attachment store and the picture view, and an HTML row's viewer.
#include <gtest/gtest.h>
#include "FormsTestSupport.h"
#include "app/DevicePropertyEditors.h"
#include "devices/AttachmentStore.h"
#include "devices/GPSAddress.h"
#include "devices/NavigationManager.h"
#include "devices/HtmlViewer.h"
#include "devices/PictureView.h"
#include "devices/Signature.h"
#include "devices/SignatureDlg.h"
#include "messaging/Compressed.h"
#include "messaging/XMLElement.h"
#include "support/TempDir.h"
#include "ui/MessageBoxDlg.h"
#include "platform/wince/ceplatform.h"

using namespace formstest;

namespace
{

// Turns the points into one string, so a single comparison covers their number, order and values.
// The array holds untyped pointers, hence the cast.
std::wstring PointsText(const CPtrArray& points)
{
    std::wstring text;
    for (INT_PTR i = 0; i < points.GetSize(); i++)
    {
        const CSignaturePoint* p = (const CSignaturePoint*)points.GetAt(i);
        text += L"(" + std::to_wstring(p->x) + L"," + std::to_wstring(p->y) + L"," + std::to_wstring(p->type) + L")";
    }
    return text;
}

// Wraps a text in the compressed element, the form in which stored signature values are kept. A
// null element gives an empty string, and the element is deleted here once its text has been
// copied.
CString Compressed(const CString& text)
{
    CXMLElement* p = CCompressed::ToXml(text);
    CString xml = p != NULL ? p->GetXml() : CString();
    delete p;
    return xml;
}

// Pen strokes on the pad, enough for a signature.
void Sign(CSignatureDlg& dlg)
{
    // The messages go straight to the pad, and SendMessage returns after each is handled, so the
    // points are recorded when this function ends. The 29 moves go right by 4 and zigzag over five
    // rows: the last is at x = 10 + 116 = 126, y = 20 + 24 = 44.
    CVKOSignaturePad& pad = dlg.GetPad();
    pad.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 20));
    for (int i = 1; i < 30; i++)
        pad.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10 + i * 4, 20 + (i % 5) * 6));
    pad.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(130, 20));
}

// Owns a fixed set of points for the length of a test, which also serves as the expected value
// after a dialog has been given them.
class CPointList
{
public:
    CPointList()
    {
        // Two strokes: the first four points run 0, 1, 1, 2 from pen down to pen up, and the last
        // two are a stroke without a move between.
        int xy[][3] = { { 10, 12, 0 }, { 11, 14, 1 }, { 30, 40, 1 }, { 31, 41, 2 }, { 200, 70, 0 }, { 205, 72, 2 } };
        for (auto& p : xy)
            points.Add(new CSignaturePoint(p[0], p[1], p[2]));
    }
    ~CPointList()
    {
        // The array does not delete what it points to, so the records are freed one by one.
        for (INT_PTR i = 0; i < points.GetSize(); i++)
            delete (CSignaturePoint*)points[i];
    }
    CPtrArray points;
};

}

TEST(SignatureValueTest, AValueIsReadBackPointForPoint)
{
    // The names try an ampersand that XML must escape, letters outside ASCII, and a character that
    // takes two UTF-16 units and must not be split.
    const wchar_t* names[] = { L"Jan & Co", L"Åse Øren", L"Дмитрий \U0001F58A" };
    for (const wchar_t* name : names)
    {
        SCOPED_TRACE(name);
        CPointList list;
        // The dialog is never opened here; it just carries the points, size and signer that
        // BuildSignatureValue reads.
        CSignatureDlg dlg;
        dlg.SetPoints(list.points);
        dlg.SetCanvasWidth(240);
        dlg.SetCanvasHeight(80);
        dlg.SetName(name);
        dlg.SetEmail(L"jan@example.com");
        CString value = BuildSignatureValue(dlg);
        // The stored value is the compressed form, so it has to begin with that element and not
        // with the plain signature.
        ASSERT_EQ(0, value.Find(_T("<compr")));
        CSignature* pBack = ParseSignatureValue(value);
        ASSERT_NE(nullptr, pBack);
        EXPECT_EQ(PointsText(list.points), PointsText(pBack->GetPoints()));
        EXPECT_STREQ(name, (LPCTSTR)pBack->GetName());
        EXPECT_STREQ(L"jan@example.com", (LPCTSTR)pBack->GetEmail());
        EXPECT_EQ(240, pBack->GetWidth());
        EXPECT_EQ(80, pBack->GetHeight());
        // ParseSignatureValue hands the signature over to its caller.
        delete pBack;
    }
}

TEST(SignatureValueTest, UnreadableValuesGiveNoSignature)
{
    const CString good = _T("<signature n=\"A\" e=\"\" w=\"240\" h=\"80\"><point x=\"1\" y=\"2\" type=\"0\"/>")
                         _T("<point x=\"3\" y=\"4\" type=\"2\"/></signature>");
    // The sound value is read first, so that the refusals below can be put down to what is wrong
    // in each case and not to the way the values are wrapped.
    CSignature* pGood = ParseSignatureValue(Compressed(good));
    ASSERT_NE(nullptr, pGood);
    EXPECT_EQ(2, (int)pGood->GetPoints().GetSize());
    delete pGood;

    CString whole = Compressed(good);
    CString nested = good;
    // Eight layers of compression around the signature. One layer is accepted above, so this shows
    // that unpacking stops at some depth instead of following any nesting.
    for (int i = 0; i < 8; i++)
        nested = Compressed(nested);
    struct Case
    {
        const char* what;
        CString value;
    } cases[] = {
        { "empty", _T("") },
        { "not XML", _T("signed by hand") },
        { "truncated", whole.Left(whole.GetLength() / 2) },
        { "not base64 inside", _T("<compr>!!!!</compr>") },
        { "non-numeric point", Compressed(_T("<signature w=\"240\" h=\"80\"><point x=\"a\" y=\"2\" type=\"0\"/></signature>")) },
        { "oversized canvas", Compressed(_T("<signature w=\"99999999999\" h=\"80\"><point x=\"1\" y=\"2\" type=\"0\"/></signature>")) },
        { "compressed too deep", nested },
        { "other element", Compressed(_T("<picture/>")) },
    };
    for (const Case& c : cases)
    {
        // The cases fail at different stages: the text itself, the Base64, the numbers or the
        // element's name. The outcome is the same null result, with no exception reaching the
        // caller.
        SCOPED_TRACE(c.what);
        CSignature* p = ParseSignatureValue(c.value);
        EXPECT_EQ(nullptr, p);
        // Does nothing for the expected null, and frees the signature if the expectation has
        // failed.
        delete p;
    }
}

namespace
{

// Installs the application's editors for the time of one test and gives it a property window to
// tap. Edit drives the signature dialog and LastChanged reads what the window reported afterwards.
class DeviceEditorTest : public ::testing::Test
{
protected:
    // The hooks are global and keep a pointer to this fixture's editors, so they have to be
    // cleared again before the fixture goes.
    void SetUp() override { CPropertyEditorHooks::Install(&editors); }
    void TearDown() override
    {
        // The window goes first, while the editors it may call are still installed; then the hook
        // lets go of them.
        host.DestroyHost();
        CPropertyEditorHooks::Install(NULL);
    }
    // Taps the signature row and acts in the dialog; what the dialog showed.
    struct Shown
    {
        std::wstring points;
        bool padEnabled = false;
        std::wstring keys;
    };
    // Taps row 0, so the signature must be the host's first property. What the dialog showed is
    // noted before act runs, since act may change the points or close the dialog.
    Shown Edit(CVKOProperty* p, const std::function<void(CSignatureDlg&)>& act, const wchar_t* shot = NULL)
    {
        Shown shown;
        CModalScript script;
        // The first function is the condition the script waits for, the second what it then does.
        // The script works on the dialog while the tap's own handling is still under way.
        script.Then([] { return ActiveDialogOf<CSignatureDlg>() != NULL; }, [&] {
            // Lets pending messages run, so the dialog has finished setting itself up before its
            // state is read.
            Pump();
            CSignatureDlg& d = *ActiveDialogOf<CSignatureDlg>();
            shown.points = PointsText(d.GetPoints());
            shown.padEnabled = d.GetPad().IsWindowEnabled() != FALSE;
            shown.keys = SoftKeysOf(d);
            // A picture is saved just when the caller names one and the screen has the device's
            // size.
            if (shot != NULL && OnDeviceScreen())
                SaveShot(shot);
            act(d);
        });
        // Started before the tap, because the dialog is modal and something must be ready to close
        // it.
        script.Start();
        TapRow(host.properties.GetList(), 0);
        // Both conditions count: the script may be done while the dialog it told to close is still
        // on the screen.
        EXPECT_TRUE(PumpUntil([&] { return script.Done() && ActiveDialog() == NULL; }));
        EXPECT_FALSE(script.TimedOut());
        script.Stop();
        Pump();
        return shown;
    }
    // The parameter of the latest after-edit notification: 1 when the value changed, 0 when it did
    // not, and -1 when none was heard. A later edit hides earlier ones.
    int LastChanged()
    {
        std::vector<CNotification> after = host.Heard(CPropertyWnd::notifyAfterEdit);
        return after.empty() ? -1 : after.back().param;
    }
    // Declared before the host, so it is destroyed after it.
    CDevicePropertyEditors editors;
    CPropertyHost host;
};

}

TEST_F(DeviceEditorTest, ASignatureRowIsSignedKeptAndCleared)
{
    ASSERT_TRUE(host.CreateHost());
    CVKOProperty* p = new CVKOProperty(_T("sig"), _T("Signature"), _T(""));
    p->SetType(CVKOProperty::typeSignature);
    host.properties.AddProperty(p);

    Edit(p, [](CSignatureDlg& d) {
        Sign(d);
        d.GetNameField().SetWindowText(L"Kari");
        // Posted, not sent, so the dialog closes after this step has returned and d stays valid
        // until then.
        d.PostMessage(WM_COMMAND, IDOK, 0);
    }, L"signature_editor");
    EXPECT_EQ(1, LastChanged());
    EXPECT_STREQ(L"Signed", (LPCTSTR)p->GetText());
    // Kept as text to compare with after the later edits; the points drawn are read out of it,
    // because the pad decides which moves it records.
    CString stored = p->GetValue();
    CSignature* pStored = ParseSignatureValue(stored);
    ASSERT_NE(nullptr, pStored);
    std::wstring drawn = PointsText(pStored->GetPoints());
    EXPECT_STREQ(L"Kari", (LPCTSTR)pStored->GetName());
    EXPECT_GT(pStored->GetWidth(), 0);
    delete pStored;

    // Opened again it shows the same points; saved as it is it stays unchanged.
    Shown again = Edit(p, [](CSignatureDlg& d) { d.PostMessage(WM_COMMAND, IDOK, 0); });
    EXPECT_EQ(drawn, again.points);
    EXPECT_EQ(0, LastChanged());
    // The whole text must be equal, not just the points: saving an untouched signature must not
    // rewrite the value, or the form would look edited.
    EXPECT_EQ(stored, p->GetValue());

    // Cancel never changes it; a cleared pad stores the empty value.
    Edit(p, [](CSignatureDlg& d) {
        // The clear is sent and thus finished before the posted close is handled. The pad is empty
        // when Cancel arrives, and the stored value must still be the old one.
        d.SendMessage(WM_COMMAND, CSignatureDlg::cmdClear, 0);
        d.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(stored, p->GetValue());
    Edit(p, [](CSignatureDlg& d) {
        d.SendMessage(WM_COMMAND, CSignatureDlg::cmdClear, 0);
        d.PostMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(1, LastChanged());
    // A signature without points is stored as an empty string, not as an element without points,
    // so the row reads as unsigned again.
    EXPECT_TRUE(p->GetValue().IsEmpty());
    EXPECT_STREQ(L"", (LPCTSTR)p->GetText());
}

TEST_F(DeviceEditorTest, AReadOnlyWindowShowsTheSignatureAndKeepsItsValue)
{
    // TRUE makes the property window read-only.
    ASSERT_TRUE(host.CreateHost(TRUE));
    CPointList list;
    CSignatureDlg source;
    // This dialog is not shown; it builds the stored value the row starts with.
    source.SetPoints(list.points);
    source.SetCanvasWidth(240);
    source.SetCanvasHeight(80);
    CString value = BuildSignatureValue(source);
    CVKOProperty* p = new CVKOProperty(_T("sig"), _T("Signature"), value);
    p->SetType(CVKOProperty::typeSignature);
    host.properties.AddProperty(p);
    // The dialog is closed with OK on purpose: Cancel would keep the value in any window, while
    // here it is the read-only state that must keep it and hold back the notification.
    Shown shown = Edit(p, [](CSignatureDlg& d) { d.PostMessage(WM_COMMAND, IDOK, 0); }, L"signature_readonly");
    EXPECT_EQ(PointsText(list.points), shown.points);
    EXPECT_FALSE(shown.padEnabled);
    EXPECT_EQ(value, p->GetValue());
    EXPECT_TRUE(host.Heard(CPropertyWnd::notifyAfterEdit).empty());
}

TEST(PropertyEditorHooksTest, WithoutTheApplicationsEditorsARowSaysItCannotBeOpened)
{
    // This test stands outside the fixture, so no editors are installed and the row has nothing to
    // open.
    CPropertyEditorHooks::Install(NULL);
    CPropertyHost host;
    ASSERT_TRUE(host.CreateHost());
    CVKOProperty* p = new CVKOProperty(_T("pic"), _T("Picture"), _T(""));
    p->SetType(CVKOProperty::typePicture);
    host.properties.AddProperty(p);
    std::wstring text;
    CModalScript script;
    script.Then([] { return ActiveDialog() != NULL; }, [&] {
        HWND box = ActiveDialog();
        // FromHandlePermanent looks up an existing window object and does not create one. For a
        // box that is not one of the application's own the text stays empty and the check below
        // fails.
        if (CMessageBoxDlg* own = dynamic_cast<CMessageBoxDlg*>(CWnd::FromHandlePermanent(box)))
            text = (LPCTSTR)own->GetText();
        ::PostMessage(box, WM_COMMAND, IDOK, 0);
    });
    script.Start();
    TapRow(host.properties.GetList(), 0);
    EXPECT_TRUE(PumpUntil([&] { return script.Done() && ActiveDialog() == NULL; }));
    EXPECT_FALSE(text.empty());
    EXPECT_TRUE(p->GetValue().IsEmpty());
    // The edit is still reported once, with 0 for unchanged, so a form waiting for the end of an
    // edit is not left hanging.
    ASSERT_EQ(1u, host.Heard(CPropertyWnd::notifyAfterEdit).size());
    EXPECT_EQ(0, host.Heard(CPropertyWnd::notifyAfterEdit)[0].param);
    host.DestroyHost();
}

namespace
{

// The CE layer's scripted camera, under a device key of this program's own.
class CScriptedCamera
{
public:
    // Describes the camera in the registry: its driver key, the picture it delivers and a result
    // of 0. The environment variable leads the CE layer to this key, so it must be set before the
    // camera is used.
    explicit CScriptedCamera(const std::wstring& picture)
    {
        wchar_t key[96];
        // The process id keeps test programs running at the same time out of each other's keys.
        wsprintfW(key, L"Software\\TarvelTest\\FormsDevice-%lu", GetCurrentProcessId());
        m_key = key;
        SetEnvironmentVariableW(CE_DEVICE_KEY_ENV, key);
        Set(L"CameraDeviceKey", L"Drivers\\BuiltIn\\Camera");
        Set(L"CameraPicture", picture.c_str());
        DWORD ok = 0;
        RegSetKeyValueW(HKEY_CURRENT_USER, key, L"CameraResult", REG_DWORD, &ok, sizeof(ok));
    }
    // Removes the key and the variable together, so later tests do not look for a camera under a
    // key that is gone.
    ~CScriptedCamera()
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, m_key.c_str());
        SetEnvironmentVariableW(CE_DEVICE_KEY_ENV, NULL);
    }

private:
    void Set(LPCWSTR name, LPCWSTR value)
    {
        // The size is in bytes and includes the closing null, as REG_SZ asks: a text of 6
        // characters takes (6 + 1) * 2 = 14 bytes.
        RegSetKeyValueW(HKEY_CURRENT_USER, m_key.c_str(), name, REG_SZ, value, (DWORD)((wcslen(value) + 1) * sizeof(wchar_t)));
    }
    std::wstring m_key;
};

// True for a folder as well, since it asks just whether the path has attributes.
bool FileExists(const CString& path)
{
    return ::GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES;
}

}

TEST_F(DeviceEditorTest, APictureRowTakesShowsAndDeletesItsPicture)
{
    TempDir dir;
    std::wstring fixture = dir / L"camera.png";
    ASSERT_TRUE(SaveScreenPng(fixture.c_str()));   // whatever the screen shows is a picture
    // Must live until the picture has been taken, because its destructor removes the camera's
    // settings.
    CScriptedCamera camera(fixture);
    CAttachmentStore store((dir / L"atts").c_str());
    editors.SetAttachmentStore(&store);
    ASSERT_TRUE(host.CreateHost());
    CVKOProperty* p = new CVKOProperty(_T("pic"), _T("Picture"), _T(""));
    p->SetType(CVKOProperty::typePicture);
    host.properties.AddProperty(p);

    TapRow(host.properties.GetList(), 0);
    // An empty picture row goes straight to the camera, so there is no dialog to script; the value
    // being filled in is the sign that the picture has arrived.
    ASSERT_TRUE(PumpUntil([&] { return !p->GetValue().IsEmpty(); }));
    Pump();
    EXPECT_EQ(1, LastChanged());
    EXPECT_STREQ(L"Picture taken", (LPCTSTR)p->GetText());
    ASSERT_EQ(1, store.GetCount());
    // The row stores the attachment's key in the store, not a file path, and the store leads from
    // there to the file.
    CAttachmentRef* pRef = store.Find(p->GetValue());
    ASSERT_NE(nullptr, pRef);
    // Copied now, because the attachment is removed from the store further down while the path is
    // still needed for the last check.
    CString file = pRef->GetFilePath();
    EXPECT_TRUE(FileExists(file));
    // Position 0 means that the path begins with the store's folder: the picture is kept there and
    // not at the camera's own location.
    EXPECT_EQ(0, file.Find(store.GetFolder()));
    EXPECT_STREQ(L"image/jpeg", (LPCTSTR)pRef->GetMimeType());
    EXPECT_FALSE(pRef->IsSent());

    // Opened again it shows the picture; Close keeps it, Delete removes it with its file.
    std::wstring keys;
    CModalScript keep;
    // A filled row opens the picture view instead of the camera. Closing it with IDCANCEL keeps
    // the picture and is reported as unchanged.
    keep.Then([] { return ActiveDialogOf<CPictureViewDlg>() != NULL; }, [&] {
        Pump();
        keys = SoftKeysOf(*ActiveDialogOf<CPictureViewDlg>());
        if (OnDeviceScreen())
            SaveShot(L"picture_view");
        ActiveDialogOf<CPictureViewDlg>()->PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    keep.Start();
    TapRow(host.properties.GetList(), 0);
    EXPECT_TRUE(PumpUntil([&] { return keep.Done() && ActiveDialog() == NULL; }));
    keep.Stop();
    // Delete is the one command on the soft keys, and its number is that of IDOK, which the next
    // script posts to delete.
    EXPECT_EQ(L"Delete=1", keys);
    EXPECT_EQ(0, LastChanged());
    EXPECT_EQ(1, store.GetCount());

    CModalScript remove;
    remove.Then([] { return ActiveDialogOf<CPictureViewDlg>() != NULL; },
                [] { ActiveDialogOf<CPictureViewDlg>()->PostMessage(WM_COMMAND, IDOK, 0); });
    remove.Start();
    TapRow(host.properties.GetList(), 0);
    // Waits until the view has closed, since the row and the store are updated after the dialog
    // has returned its answer.
    EXPECT_TRUE(PumpUntil([&] { return remove.Done() && ActiveDialog() == NULL; }));
    remove.Stop();
    Pump();
    EXPECT_EQ(1, LastChanged());
    EXPECT_TRUE(p->GetValue().IsEmpty());
    EXPECT_EQ(0, store.GetCount());
    // Deleting clears three places: the row's value, the store's entry and the file on disk.
    EXPECT_FALSE(FileExists(file));
}

TEST_F(DeviceEditorTest, AReadOnlyPictureIsShownWithoutDelete)
{
    TempDir dir;
    CAttachmentStore store((dir / L"atts").c_str());
    editors.SetAttachmentStore(&store);
    ASSERT_TRUE(host.CreateHost(TRUE));
    // The store is empty, so this value names no attachment and the view has to cope without a
    // picture.
    CVKOProperty* p = new CVKOProperty(_T("pic"), _T("Picture"), _T("no-such-attachment"));
    p->SetType(CVKOProperty::typePicture);
    host.properties.AddProperty(p);
    std::wstring keys, caption;
    CModalScript script;
    script.Then([] { return ActiveDialogOf<CPictureViewDlg>() != NULL; }, [&] {
        Pump();
        CPictureViewDlg& d = *ActiveDialogOf<CPictureViewDlg>();
        keys = SoftKeysOf(d);
        caption = (LPCTSTR)d.GetPictureWnd().GetCaption();
        if (OnDeviceScreen())
            SaveShot(L"picture_view_missing");
        // IDOK means delete in an editable window. In this one it must do nothing, even though the
        // soft key for it is missing and the command still arrives.
        d.PostMessage(WM_COMMAND, IDOK, 0);
    });
    script.Start();
    TapRow(host.properties.GetList(), 0);
    EXPECT_TRUE(PumpUntil([&] { return script.Done() && ActiveDialog() == NULL; }));
    script.Stop();
    EXPECT_EQ(L"", keys);
    // The missing picture is told in the view's caption; the unknown key stays in the row and is
    // not cleared.
    EXPECT_EQ(L"Not available", caption);
    EXPECT_STREQ(L"no-such-attachment", (LPCTSTR)p->GetValue());
    EXPECT_TRUE(host.Heard(CPropertyWnd::notifyAfterEdit).empty());
}

TEST_F(DeviceEditorTest, AnHtmlRowOpensTheViewerTitledWithItsCaption)
{
    ASSERT_TRUE(host.CreateHost());
    CVKOProperty* p = new CVKOProperty(_T("notes"), _T("Notes"), _T("<b>Ring twice</b>"));
    // The type decides which editor opens; the value is the HTML itself and the caption, "Notes",
    // becomes the viewer's title.
    p->SetType(CVKOProperty::typeHtml);
    host.properties.AddProperty(p);
    std::wstring title;
    CModalScript script;
    script.Then([] { return ActiveDialogOf<CHtmlViewerDlg>() != NULL; }, [&] {
        Pump();
        title = (LPCTSTR)ActiveDialogOf<CHtmlViewerDlg>()->GetTitle();
        // The viewer is modal too, so the script reads its title and then closes it.
        ActiveDialogOf<CHtmlViewerDlg>()->PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    script.Start();
    TapRow(host.properties.GetList(), 0);
    EXPECT_TRUE(PumpUntil([&] { return script.Done() && ActiveDialog() == NULL; }));
    script.Stop();
    EXPECT_EQ(L"Notes", title);
    // One tap announces the opening once, and viewing leaves the HTML as it was.
    EXPECT_EQ(1u, host.Heard(CPropertyWnd::notifyBeforeOpen).size());
    EXPECT_STREQ(L"<b>Ring twice</b>", (LPCTSTR)p->GetValue());
}

// Only an address row that carries an address is offered to navigation, and only while a
// navigation program is on the device; otherwise the row keeps its text editor.
TEST(DeviceNavigationTest, AnAddressRowNavigatesOnlyWithItsAddressAndANavigator)
{
    CDevicePropertyEditors editors;
    // The manager is one shared object, so what an earlier test left in it is cleared first.
    CNavigationManager::GetInstance()->Reset();
    // Each case lacks one of the things navigation needs: the address, an object of the right
    // class, the right row type, or a navigator. The last row has the rest, so it is the missing
    // navigator that refuses it.
    struct Case
    {
        const char* what;
        int type;
        bool attachAddress;
        bool attachOther;
    } cases[] = {
        { "address row without an address", CVKOProperty::typeAddress, false, false },
        { "address row with another object", CVKOProperty::typeAddress, false, true },
        { "text row with an address", CVKOProperty::typeText, true, false },
        { "address row with an address, no navigator on the device", CVKOProperty::typeAddress, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CVKOProperty* pRow = new CVKOProperty(_T("to"), _T("To"), _T("Storgata 1"));
        pRow->SetType(c.type);
        if (c.attachAddress)
        {
            CGPSAddress* pAddress = new CGPSAddress();
            pAddress->SetStreet(_T("Storgata 1"));
            pRow->SetAttachedObject(pAddress, true);
        }
        // A property is attached in place of an address, so checking just that some object is
        // attached would not be enough.
        if (c.attachOther)
            pRow->SetAttachedObject(new CVKOProperty(_T("x"), _T("x"), _T("")), true);
        EXPECT_FALSE(editors.CanNavigate(pRow));
        // Nothing to hand over: no dialog, no message.
        editors.Navigate(NULL, pRow);
        // Navigate is called although CanNavigate said no, and with no window: it must return
        // quietly by itself and not depend on the caller having asked first.
        EXPECT_EQ(nullptr, ActiveDialog());
        // The row was not added to a property window, so the test gives up its own reference.
        pRow->Release();
    }
    // Confirms what the last case assumes, that no navigation program was found on this device.
    EXPECT_EQ(CNavigationManager::kindNone, CNavigationManager::GetInstance()->GetKind());
}
