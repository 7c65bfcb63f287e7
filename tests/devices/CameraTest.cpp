// The camera through the scripted camera screen of the CE layer: whether a camera is there,
// every outcome of the camera screen with its result code and error text, the quality and
// resolution asked for, the scanner paused around the screen, the taker's file under a new
// GUID name with its type's extension, and file removal that never fails loudly.
#include "PictureTestSupport.h"
#include "ScannerFixture.h"
#include "SignatureTestSupport.h"
#include "devices/CameraCapture.h"
#include "devices/Picture.h"
#include "support/TempDir.h"

using namespace pictest;

namespace
{

// Removes the scripted camera before and after each test, so no script carries over to the next
// one. The base fixture is set up first and torn down last.
class CameraTest : public ScannerTest
{
protected:
    void SetUp() override
    {
        ScannerTest::SetUp();
        RemoveCamera();
        fixture = dir / L"fixture.jpg";
        // The picture that the scripted screen hands out as the one taken. If it cannot be
        // written, the test body is skipped.
        ASSERT_TRUE(WritePicture(fixture, 64, 48));
        CreateDirectoryW(shots.c_str(), NULL);
    }
    void TearDown() override
    {
        RemoveCamera();
        ScannerTest::TearDown();
    }

    // Must stay declared before shots, whose initializer uses it: members are built in the order
    // of declaration.
    TempDir dir;
    std::wstring fixture;
    std::wstring shots = dir / L"shots";
};

}

TEST_F(CameraTest, ACameraIsPresentOnlyWithAHandleAndARealDriver)
{
    // Driver and handle must both be right. The last row has the same driver as the first and is
    // still absent for want of a handle, while a key that differs from the placeholder's by case
    // or by one more character counts as a real driver.
    struct Case
    {
        LPCWSTR driverKey;   // NULL: no device of the camera class
        bool noHandle;
        BOOL present;
    } cases[] = {
        { L"Drivers\\BuiltIn\\Camera", false, TRUE },
        { NULL, false, FALSE },
        { L"Drivers\\BuiltIn\\NullCam", false, FALSE },
        // The placeholder's key is compared exactly.
        { L"Drivers\\BuiltIn\\nullcam", false, TRUE },
        { L"Drivers\\BuiltIn\\NullCam2", false, TRUE },
        { L"Drivers\\BuiltIn\\Camera", true, FALSE },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.driverKey != NULL ? CStringA(c.driverKey).GetString() : "no device");
        SetCameraString(L"CameraDeviceKey", c.driverKey);
        SetCameraDword(L"CameraNoHandle", c.noHandle ? 1 : -1);
        EXPECT_EQ(c.present, IsCameraPresent());
    }
}

TEST_F(CameraTest, EachOutcomeOfTheCameraScreenHasItsResultAndText)
{
    // Code 4 covers both invalid arguments and everything unknown, so only the text tells them
    // apart. The unknown text holds the HRESULT as a signed decimal: E_ACCESSDENIED, 0x80070005,
    // becomes -2147024891. The last row is a success code by its sign but is neither S_OK nor
    // S_FALSE, so a plain SUCCEEDED test in Capture would not pass.
    struct Case
    {
        HRESULT hr;
        BYTE result;
        LPCWSTR text;
        bool picture;
    } cases[] = {
        { S_OK, 0, L"", true },
        { S_FALSE, 1, L"", false },
        { E_FAIL, 2, L"No camera support", false },
        { E_OUTOFMEMORY, 3, L"Out of memory", false },
        { E_INVALIDARG, 4, L"Invalid args", false },
        { E_ACCESSDENIED, 4, L"Unknown error: -2147024891", false },
        { (HRESULT)0x00000002, 4, L"Unknown error: 2", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CStringA(c.text).GetString());
        ScriptCamera(fixture, c.hr);
        CCameraCapture capture;
        capture.SetInitialFolder(shots.c_str());
        // A value that no case expects, so a Capture that leaves the result unwritten fails even
        // where 0 is right.
        BYTE result = 0xEE;
        CPicture* picture = capture.Capture(&result, 1);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(std::wstring(c.text), (LPCTSTR)capture.GetErrorText());
        EXPECT_EQ(c.picture, picture != NULL);
        // Counted per case, not as a running total: one Capture opens the screen once.
        EXPECT_EQ(1, CameraRecord(L"CameraCalls"));
        if (picture != NULL)
        {
            EXPECT_EQ(1, picture->GetRefCount());
            // Copied because the path is still needed after the picture has been released.
            std::wstring path = (LPCTSTR)picture->GetPath();
            EXPECT_EQ(shots + L"\\CameraPicture1.jpg", path);
            EXPECT_TRUE(picture->Load()) << "the taken file is the camera's picture";
            picture->Release();
            DeleteFileW(path.c_str());
        }
        // After a success the file was deleted just above; in the other cases this shows that the
        // failed capture left nothing behind.
        EXPECT_TRUE(FilesIn(shots).empty());
    }
    // Without a result pointer the capture works all the same.
    ScriptCamera(fixture, S_FALSE);
    CCameraCapture capture;
    EXPECT_EQ(NULL, capture.Capture(NULL, 1));
}

TEST_F(CameraTest, TheScreenIsAskedForTheQualityAndTheModelsResolution)
{
    // Qualities 0, 1 and 2 are asked for as 1, 2 and 3, and values outside that range, below or
    // above, as 0. The resolution depends on the exact model text: another case, a trailing space
    // or a missing last character gives 0 by 0, as does no model at all.
    struct Case
    {
        int quality;
        LPCWSTR oem;
        long long still;   // what the camera screen was asked for
        long long width;
        long long height;
    } cases[] = {
        { 0, NULL, 1, 0, 0 },
        { 1, NULL, 2, 0, 0 },
        { 2, NULL, 3, 0, 0 },
        { 5, NULL, 0, 0, 0 },
        { -1, NULL, 0, 0, 0 },
        { 1, L"Intermec CN50", 2, 1280, 1024 },
        { 1, L"intermec cn50", 2, 0, 0 },
        { 1, L"Intermec CN50 ", 2, 0, 0 },
        { 1, L"Intermec CN5", 2, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.quality) + " " + (c.oem != NULL ? CStringA(c.oem).GetString() : ""));
        scantest::SetOemInfo(c.oem);
        // S_FALSE yields no picture, so there is no file to remove; the request is recorded all
        // the same.
        ScriptCamera(fixture, S_FALSE);
        CCameraCapture capture;
        capture.SetInitialFolder(shots.c_str());
        BYTE result = 0;
        EXPECT_EQ(NULL, capture.Capture(&result, c.quality));
        EXPECT_EQ(c.still, CameraRecord(L"CameraStillQuality"));
        EXPECT_EQ(c.width, CameraRecord(L"CameraWidth"));
        EXPECT_EQ(c.height, CameraRecord(L"CameraHeight"));
        EXPECT_EQ(0, CameraRecord(L"CameraMode")) << "a still picture";
        EXPECT_EQ(0, CameraRecord(L"CameraVideoTypes"));
        EXPECT_EQ(shots, CameraRecordText(L"CameraInitialDir"));
    }
    // No folder leaves the choice to the camera screen.
    ScriptCamera(fixture, S_FALSE);
    CCameraCapture capture;
    capture.Capture(NULL, 0);
    EXPECT_EQ(L"", CameraRecordText(L"CameraInitialDir"));
}

TEST_F(CameraTest, TheScannerIsPausedAroundTheScreenWhateverItsOutcome)
{
    for (HRESULT hr : { S_OK, E_FAIL })
    {
        SCOPED_TRACE(hr);
        // Instance and call counts start afresh for each outcome; otherwise the second round would
        // see the opens and closes of the first.
        CScannerWindow::DeleteInstance();
        scantest::ResetChannel();
        StartScanner("symbol");
        ASSERT_TRUE(CScannerWindow::IsActive());
        ScriptCamera(fixture, hr);
        CCameraCapture capture;
        capture.SetInitialFolder(shots.c_str());
        CPicture* picture = capture.Capture(NULL, 1);
        EXPECT_TRUE(CScannerWindow::IsActive()) << "running again afterwards";
        EXPECT_EQ(1, scantest::CallCount("SCAN_Close")) << "stopped for the screen";
        // One open from StartScanner and one from the restart after the screen.
        EXPECT_EQ(2, scantest::CallCount("SCAN_Open"));
        if (picture != NULL)
        {
            // The path belongs to the picture, so it is used before the release.
            DeleteFileW(picture->GetPath());
            picture->Release();
        }
    }
    // A scanner that was stopped stays stopped.
    CScannerWindow::GetInstance()->Stop();
    // Read after Stop, so that any further open could only come from the capture below.
    int opens = scantest::CallCount("SCAN_Open");
    ScriptCamera(fixture, S_FALSE);
    CCameraCapture capture;
    capture.Capture(NULL, 1);
    EXPECT_FALSE(CScannerWindow::IsActive());
    EXPECT_EQ(opens, scantest::CallCount("SCAN_Open"));
}

TEST_F(CameraTest, TheTakersPictureIsNamedByANewGuidWithItsTypesExtension)
{
    // Each source is a copy of the same JPEG bytes, so the extension has to come from the name,
    // not from the content. It is put in lower case, and a name without one gets .jpg.
    struct Case
    {
        const wchar_t* fixtureName;   // the camera's file takes this one's extension
        const wchar_t* extension;
    } cases[] = {
        { L"fixture.jpg", L".jpg" },
        { L"FIXTURE.JPG", L".jpg" },
        { L"fixture.png", L".png" },
        { L"fixture", L".jpg" },
    };
    std::vector<std::wstring> names;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CStringA(c.fixtureName).GetString());
        // The prefix keeps the copy from landing on the fixture itself, since file names ignore
        // case here. For the same reason the second copy meets the first one's name, which the
        // FALSE below allows.
        std::wstring source = dir / (std::wstring(L"in-") + c.fixtureName);
        ASSERT_TRUE(CopyFileW(fixture.c_str(), source.c_str(), FALSE));
        ScriptCamera(source);
        CPictureTaker taker;
        taker.SetFolder(shots.c_str());
        CPicture* picture = taker.TakePicture();
        ASSERT_TRUE(picture != NULL);
        std::vector<std::wstring> files = FilesIn(shots);
        ASSERT_EQ(1u, files.size()) << "the camera's own file is moved, not copied";
        EXPECT_TRUE(sigtest::IsGuidFileName(files[0], c.extension)) << CStringA(files[0].c_str()).GetString();
        EXPECT_EQ(shots + L"\\" + files[0], (LPCTSTR)picture->GetPath());
        EXPECT_EQ(1, CameraRecord(L"CameraStillQuality")) << "the taker's quality 0 asks for low";
        names.push_back(files[0]);
        picture->Release();
        // Empties the folder, so the next round again finds exactly one file.
        DeleteFileW((shots + L"\\" + files[0]).c_str());
    }
    // Only the 36 characters of the GUID text are compared, 32 digits and 4 hyphens; with the
    // extension included, a .png would differ from a .jpg even under the same GUID. Each later
    // name is checked against the first.
    for (size_t i = 1; i < names.size(); i++)
        EXPECT_NE(names[0].substr(0, 36), names[i].substr(0, 36)) << "a new GUID each time";

    // Nothing taken: no picture, nothing in the folder.
    ScriptCamera(fixture, S_FALSE);
    CPictureTaker taker;
    taker.SetFolder(shots.c_str());
    EXPECT_EQ(NULL, taker.TakePicture());
    EXPECT_TRUE(FilesIn(shots).empty());
}

// Each refusal has to come back as a plain false: a missing file, a missing folder on the way, a
// directory and a file in use.
TEST_F(CameraTest, DeletingAFileNeverFailsLoudly)
{
    std::wstring path = dir / L"gone.jpg";
    ASSERT_TRUE(WriteFileBytes(path, "x"));
    EXPECT_TRUE(DeleteFileSafe(path.c_str()));
    EXPECT_FALSE(FileExists(path));
    EXPECT_FALSE(DeleteFileSafe(path.c_str())) << "already gone";
    EXPECT_FALSE(DeleteFileSafe((dir / L"no\\such\\folder.jpg").c_str()));
    EXPECT_FALSE(DeleteFileSafe(dir.Path().c_str())) << "a folder is not removed";

    // A file held open without delete sharing stays.
    ASSERT_TRUE(WriteFileBytes(path, "x"));
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    EXPECT_FALSE(DeleteFileSafe(path.c_str()));
    CloseHandle(held);
    // The refused call must have left the file in place, not merely reported false.
    EXPECT_TRUE(FileExists(path));
}
