// The signature check over real signed programs: the test updaters that the build signs with
// its pinned test signer, with its second (unpinned) signer under the same root, and not at
// all; and a signed one with one byte of its code changed.
#include <gtest/gtest.h>
#include "HttpTestSupport.h"
#include "devices/CodeSignature.h"
#include "support/TempDir.h"

using namespace httptest;

TEST(CodeSignatureTest, OnlyTheMakersUnchangedSignatureChecks)
{
    ASSERT_TRUE(TrustTestRoot());
    TempDir dir;
    std::wstring tampered = dir / L"tampered.exe";
    ASSERT_TRUE(WriteTampered(TestUpdater(L"maker"), tampered));
    std::wstring text = dir / L"text.exe";
    ASSERT_TRUE(WriteFileBytes(text, "MZ not a program at all"));

    struct
    {
        const char* name;
        std::wstring path;
        CodeSignatureResult result;
    } cases[] = {
        { "signed by the maker", TestUpdater(L"maker"), CodeSignatureValid },
        { "signed by another under the same root", TestUpdater(L"other"), CodeSignatureWrongSigner },
        { "unsigned", TestUpdater(L"none"), CodeSignatureMissing },
        { "changed after signing", tampered, CodeSignatureInvalid },
        { "not a program", text, CodeSignatureMissing },
        { "missing", dir / L"absent.exe", CodeSignatureNoFile },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, CheckCodeSignature(c.path.c_str()));
    }
}

TEST(CodeSignatureTest, HeldFileCannotBeReplacedButCanBeRun)
{
    TempDir dir;
    std::wstring program = dir / L"updater.exe";
    ASSERT_TRUE(CopyFileW(TestUpdater(L"maker").c_str(), program.c_str(), FALSE));
    CSignedFile held;
    ASSERT_TRUE(held.Open(program.c_str()));
    EXPECT_EQ(CodeSignatureValid, held.GetResult());

    EXPECT_FALSE(CopyFileW(TestUpdater(L"other").c_str(), program.c_str(), FALSE));
    EXPECT_FALSE(DeleteFileW(program.c_str()));
    EXPECT_FALSE(MoveFileExW(program.c_str(), (dir / L"moved.exe").c_str(), 0));

    STARTUPINFOW startup = { sizeof(startup) };
    PROCESS_INFORMATION info;
    std::wstring commandLine = L"\"" + program + L"\"";
    ASSERT_TRUE(CreateProcessW(program.c_str(), &commandLine[0], NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(info.hProcess, 30000));
    CloseHandle(info.hThread);
    CloseHandle(info.hProcess);

    held.Close();
    EXPECT_TRUE(DeleteFileW(program.c_str()));
}
