// The attachment store on a folder of its own: the index written whole after every change
// and read again by the next store on the folder (a restart), with replacements that delete
// the replaced file, eviction of the oldest sent attachments beyond the capacity, removal,
// pictures by mime type, and an index that was damaged outside the program.
#include "PictureTestSupport.h"
#include "devices/AttachmentStore.h"
#include "devices/Picture.h"
#include "foundation/ObjectScope.h"
#include "foundation/Utils.h"
#include "support/TempDir.h"
#include <gtest/gtest.h>

using namespace pictest;

namespace
{

class AttachmentStoreTest : public testing::Test
{
protected:
    std::wstring Folder() const { return dir / L"atts"; }
    std::wstring FileIn(const std::wstring& name) const { return Folder() + L"\\" + name; }

    // A reference to a new file in the store's folder, handed to the store.
    CAttachmentRef* AddPicture(CAttachmentStore& store, const std::wstring& id, const std::wstring& fileName,
                               BOOL* pSaved = NULL)
    {
        std::wstring path = FileIn(fileName);
        EXPECT_TRUE(WriteFileBytes(path, "picture " + std::string(id.begin(), id.end())));
        CAttachmentRef* ref = new CAttachmentRef();
        ref->SetAttachmentId(id.c_str());
        ref->SetFilePath(path.c_str());
        ref->SetMimeType(L"image/jpeg");
        ref->SetCreatedAt(1700000000);
        ref->SetCrti(1700000001);
        BOOL saved = store.Add(ref);
        if (pSaved != NULL)
            *pSaved = saved;
        ref->Release();
        return store.Find(id.c_str());
    }

    // The attachment ids in the store's order.
    static std::vector<std::wstring> Ids(const CAttachmentStore& store)
    {
        std::vector<std::wstring> ids;
        for (int i = 0; i < store.GetCount(); i++)
            ids.push_back((LPCTSTR)store.GetAt(i)->GetAttachmentId());
        return ids;
    }

    std::string Index() const
    {
        std::string bytes;
        ReadFileBytes(FileIn(L"attrefs.dat"), bytes);
        return bytes;
    }

    TempDir dir;
};

}

TEST_F(AttachmentStoreTest, TheIndexListsEveryReferenceWithTheAttributesItHas)
{
    CAttachmentStore store(Folder().c_str());
    EXPECT_EQ(Folder() + L"\\", (LPCTSTR)store.GetFolder());
    EXPECT_TRUE(PathExists(Folder().c_str())) << "the folder is made";
    EXPECT_EQ(0, store.GetCount());
    EXPECT_FALSE(FileExists(FileIn(L"attrefs.dat"))) << "nothing written before the first change";

    CAttachmentRef* full = new CAttachmentRef();
    full->SetId(L"r1");
    full->SetName(L"Dør & <vindu> \"x\"");
    full->SetAttachmentId(L"a1");
    full->SetMimeType(L"image/jpeg");
    full->SetFilePath(L"C:\\atts\\a1.jpg");
    full->SetSent(TRUE);
    full->SetCreatedAt(1700000000);
    full->SetDa(-5);
    full->SetCrti(1700000002);
    EXPECT_TRUE(store.Add(full));
    EXPECT_EQ(2, full->GetRefCount()) << "the store holds a count of its own";
    full->Release();
    CAttachmentRef* bare = new CAttachmentRef();
    bare->SetAttachmentId(L"a2");
    EXPECT_TRUE(store.Add(bare));
    bare->Release();

    EXPECT_EQ("<data>"
              "<attref id=\"r1\" n=\"D\xF8r &amp; &lt;vindu&gt; &quot;x&quot;\" attId=\"a1\" mimeType=\"image/jpeg\" "
              "fp=\"C:\\atts\\a1.jpg\" s=\"1\" ca=\"1700000000\" da=\"-5\" crti=\"1700000002\"/>"
              "<attref attId=\"a2\" s=\"0\"/>"
              "</data>",
              Index());
    EXPECT_TRUE(FilesIn(Folder()) == std::vector<std::wstring>{ L"attrefs.dat" }) << "no temporary file left";

    // Read back field by field, as the next start of the program does.
    CAttachmentStore again(Folder().c_str());
    ASSERT_EQ(2, again.GetCount());
    CAttachmentRef* read = again.GetAt(0);
    EXPECT_EQ(L"r1", std::wstring(read->GetId()));
    EXPECT_EQ(L"Dør & <vindu> \"x\"", std::wstring(read->GetName()));
    EXPECT_EQ(L"a1", std::wstring(read->GetAttachmentId()));
    EXPECT_EQ(L"image/jpeg", std::wstring(read->GetMimeType()));
    EXPECT_EQ(L"C:\\atts\\a1.jpg", std::wstring(read->GetFilePath()));
    EXPECT_TRUE(read->IsSent());
    EXPECT_EQ(1700000000, read->GetCreatedAt());
    EXPECT_EQ(-5, read->GetDa());
    EXPECT_EQ(1700000002, read->GetCrti());
    EXPECT_EQ(L"a2", std::wstring(again.GetAt(1)->GetAttachmentId()));
    EXPECT_FALSE(again.GetAt(1)->IsSent());
}

TEST_F(AttachmentStoreTest, ReferencesSurviveARestartWithTheirReplacementsAndEvictions)
{
    {
        CAttachmentStore store(Folder().c_str());
        store.SetCapacity(3);
        for (const wchar_t* id : { L"a", L"b", L"c" })
            AddPicture(store, id, std::wstring(id) + L".jpg");
        // A new picture for "b": the reference moves to the end, the old file goes.
        AddPicture(store, L"b", L"b2.jpg");
        EXPECT_TRUE(Ids(store) == (std::vector<std::wstring>{ L"a", L"c", L"b" }));
        EXPECT_TRUE(FilesIn(Folder()) == (std::vector<std::wstring>{ L"a.jpg", L"attrefs.dat", L"b2.jpg", L"c.jpg" }));
        // The same file handed in again under its id is kept.
        AddPicture(store, L"c", L"c.jpg");
        EXPECT_TRUE(FileExists(FileIn(L"c.jpg")));
        // "a" and "c" were sent; the marks are kept with the index.
        store.Find(L"a")->SetSent(TRUE);
        store.Find(L"c")->SetSent(TRUE);
        EXPECT_TRUE(store.Save());
    }
    {
        CAttachmentStore store(Folder().c_str());
        store.SetCapacity(3);
        EXPECT_TRUE(Ids(store) == (std::vector<std::wstring>{ L"a", L"b", L"c" }));
        ASSERT_TRUE(store.Find(L"a") != NULL);
        EXPECT_TRUE(store.Find(L"a")->IsSent());
        // Beyond the capacity the oldest sent reference goes, with its file; one is enough.
        AddPicture(store, L"d", L"d.jpg");
        EXPECT_TRUE(Ids(store) == (std::vector<std::wstring>{ L"b", L"c", L"d" }));
        EXPECT_FALSE(FileExists(FileIn(L"a.jpg")));
        EXPECT_TRUE(FileExists(FileIn(L"c.jpg")));
    }
    CAttachmentStore store(Folder().c_str());
    EXPECT_TRUE(Ids(store) == (std::vector<std::wstring>{ L"b", L"c", L"d" }));
    EXPECT_EQ(FileIn(L"b2.jpg"), (LPCTSTR)store.Find(L"b")->GetFilePath());
}

TEST_F(AttachmentStoreTest, OnlySentReferencesAreEvictedOldestFirstDownToTheCapacity)
{
    CAttachmentStore store(Folder().c_str());
    EXPECT_EQ(20, store.GetCapacity());
    for (int i = 0; i < 21; i++)
        AddPicture(store, L"u" + std::to_wstring(i), L"u" + std::to_wstring(i) + L".jpg");
    EXPECT_EQ(21, store.GetCount()) << "unsent references all stay";
    // Marked sent: the oldest and two further in, with an unsent one between them.
    for (int i : { 0, 2, 3 })
        store.Find((L"u" + std::to_wstring(i)).c_str())->SetSent(TRUE);
    AddPicture(store, L"n", L"n.jpg");
    // 22 references, room for 20: the two oldest sent go, the third sent one stays.
    EXPECT_EQ(20, store.GetCount());
    EXPECT_EQ(NULL, store.Find(L"u0"));
    EXPECT_EQ(NULL, store.Find(L"u2"));
    EXPECT_TRUE(store.Find(L"u1") != NULL);
    EXPECT_TRUE(store.Find(L"u3") != NULL);
    EXPECT_FALSE(FileExists(FileIn(L"u0.jpg")));
    EXPECT_FALSE(FileExists(FileIn(L"u2.jpg")));
    EXPECT_TRUE(FileExists(FileIn(L"u3.jpg")));
    CAttachmentStore again(Folder().c_str());
    EXPECT_EQ(20, again.GetCount());
}

TEST_F(AttachmentStoreTest, RemovingTakesTheFileAndStaysRemovedAfterARestart)
{
    {
        CAttachmentStore store(Folder().c_str());
        AddPicture(store, L"keep", L"keep.jpg");
        AddPicture(store, L"drop", L"drop.jpg");
        std::string before = Index();
        EXPECT_FALSE(store.Remove(L"none"));
        EXPECT_FALSE(store.Remove(L"DROP")) << "ids are compared exactly";
        EXPECT_EQ(before, Index()) << "nothing changes for an id no reference has";
        EXPECT_TRUE(store.Remove(L"drop"));
        EXPECT_FALSE(FileExists(FileIn(L"drop.jpg")));
        EXPECT_EQ(NULL, store.Find(L"drop"));
        // A reference whose file is gone already is removed all the same.
        DeleteFileW(FileIn(L"keep.jpg").c_str());
        AddPicture(store, L"lost", L"lost.jpg");
        DeleteFileW(FileIn(L"lost.jpg").c_str());
        EXPECT_TRUE(store.Remove(L"lost"));
    }
    CAttachmentStore store(Folder().c_str());
    EXPECT_TRUE(Ids(store) == std::vector<std::wstring>{ L"keep" });
}

TEST_F(AttachmentStoreTest, PicturesLoadForPictureTypesOnly)
{
    CObjectScope scope;
    CAttachmentStore store(Folder().c_str());
    std::wstring photo = FileIn(L"photo.jpg");
    struct Case
    {
        const wchar_t* id;
        const wchar_t* mimeType;
        const wchar_t* path;
        bool picture;
    } cases[] = {
        { L"jpeg", L"image/jpeg", photo.c_str(), true },
        { L"JPEG", L"IMAGE/JPEG", photo.c_str(), true },
        { L"png", L"image/png", photo.c_str(), true },
        { L"octets", L"application/octet-stream", photo.c_str(), true },
        { L"text", L"text/plain", photo.c_str(), false },
        { L"untyped", L"", photo.c_str(), false },
        { L"nopath", L"image/jpeg", L"", false },
    };
    for (const Case& c : cases)
    {
        CAttachmentRef* ref = new CAttachmentRef();
        ref->SetAttachmentId(c.id);
        ref->SetMimeType(c.mimeType);
        ref->SetFilePath(c.path);
        store.Add(ref);
        ref->Release();
    }
    ASSERT_TRUE(WritePicture(photo, 30, 20));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CStringA(c.id).GetString());
        INT_PTR before = scope.GetCount();
        CPicture* picture = store.LoadPicture(c.id);
        EXPECT_EQ(c.picture, picture != NULL);
        if (picture == NULL)
            continue;
        EXPECT_EQ(before + 1, scope.GetCount()) << "handed to the release scope";
        EXPECT_EQ(photo, (LPCTSTR)picture->GetPath());
        EXPECT_FALSE(picture->HasImage()) << "the picture decodes its file when asked";
        EXPECT_TRUE(picture->Load());
    }
    EXPECT_EQ(NULL, store.LoadPicture(L"none"));
    scope.ReleaseAll();
    EXPECT_TRUE(FileExists(photo));
}

TEST_F(AttachmentStoreTest, ADamagedIndexKeepsWhatCanBeReadAndIsPutAside)
{
    CreateDirectoryW(Folder().c_str(), NULL);
    const std::string damaged = "<data><attref attId=\"a\" fp=\"C:\\a.jpg\" mimeType=\"image/jpeg\" s=\"0\"/>"
                                "<attref attId=\"b\" s=\"1\"/><attref attId=\"c\" s=";
    ASSERT_TRUE(WriteFileBytes(FileIn(L"attrefs.dat"), damaged));
    {
        CAttachmentStore store(Folder().c_str());
        EXPECT_TRUE(Ids(store) == (std::vector<std::wstring>{ L"a", L"b" }));
        std::string aside;
        EXPECT_TRUE(ReadFileBytes(FileIn(L"attrefs.dat.bad"), aside));
        EXPECT_EQ(damaged, aside);
        AddPicture(store, L"d", L"d.jpg");
    }
    CAttachmentStore store(Folder().c_str());
    EXPECT_TRUE(Ids(store) == (std::vector<std::wstring>{ L"a", L"b", L"d" }));

    // The other names of the two attributes are read as well; unknown elements are passed over.
    ASSERT_TRUE(WriteFileBytes(FileIn(L"attrefs.dat"), "<?xml version=\"1.0\"?><data><other x=\"1\"><attref attId=\"hidden\"/></other>"
                                                       "<attref att_id=\"new\" attId=\"old\" mt=\"image/png\" mimeType=\"text/plain\"/></data>"));
    CAttachmentStore other(Folder().c_str());
    ASSERT_EQ(1, other.GetCount());
    EXPECT_EQ(L"new", std::wstring(other.GetAt(0)->GetAttachmentId()));
    EXPECT_EQ(L"image/png", std::wstring(other.GetAt(0)->GetMimeType()));
}

TEST_F(AttachmentStoreTest, TheIndexIsWrittenWholeOrNotAtAll)
{
    CAttachmentStore store(Folder().c_str());
    AddPicture(store, L"a", L"a.jpg");
    std::string before = Index();
    // A folder where the temporary file should go makes the write fail; the old index stays.
    ASSERT_TRUE(CreateDirectoryW(FileIn(L"attrefs.dat.tmp").c_str(), NULL));
    BOOL saved = TRUE;
    AddPicture(store, L"b", L"b.jpg", &saved);
    EXPECT_FALSE(saved) << "a failed write is reported";
    EXPECT_EQ(before, Index());
    RemoveDirectoryW(FileIn(L"attrefs.dat.tmp").c_str());
    EXPECT_TRUE(store.Save());
    CAttachmentStore again(Folder().c_str());
    EXPECT_TRUE(Ids(again) == (std::vector<std::wstring>{ L"a", L"b" }));

    // A store without a folder keeps nothing on disk.
    CAttachmentStore nowhere(L"");
    EXPECT_FALSE(nowhere.Save());
}

TEST_F(AttachmentStoreTest, TheProcesssStoreLiesInTheProgramFolder)
{
    CAttachmentStore* store = CAttachmentStore::GetInstance();
    ASSERT_TRUE(store != NULL);
    EXPECT_EQ(store, CAttachmentStore::GetInstance());
    EXPECT_EQ(scantest::ProgramFolder() + L"atts\\", (LPCTSTR)store->GetFolder());
    EXPECT_TRUE(PathExists(store->GetFolder()));
}
