/*
 * Exercises CFile on real files in a temporary directory: reading, writing, seeking, open modes,
 * sharing, status, renaming and removal. Failures are checked along two paths: Open returns FALSE
 * and fills an exception object if it is given one, while the other calls throw, and FileErrorOf
 * reduces what they throw to a cause code. Content written through CFile is compared only after
 * the object has closed the file, so scopes and Close calls are part of the test.
 */
#include <gtest/gtest.h>
#include "afx.h"
#include "support/TempDir.h"

#include <string>

namespace {

// Runs f and returns the cause of the CFileException it throws (-1 when none).
template<class F> int FileErrorOf(F f, LONG* pOsError = NULL)
{
    try
    {
        f();
    }
    catch (CException* e)
    {
        // -2 marks an exception of another kind and -1 no exception. Neither is a CFileException
        // cause, so both fail a comparison with an expected one.
        int cause = -2;
        if (CFileException* fe = DYNAMIC_DOWNCAST(CFileException, e))
        {
            cause = fe->m_cause;
            if (pOsError != NULL)
                *pOsError = fe->m_lOsError;
        }
        // Cause and system code were copied out first, since the exception may not be used after
        // Delete.
        e->Delete();
        return cause;
    }
    return -1;
}

} // namespace

TEST(CFile, WriteReadSeekAndLength)
{
    TempDir dir;
    std::wstring path = dir / L"data.bin";
    {
        CFile f;
        CFileException e;
        ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeReadWrite | CFile::typeBinary, &e));
        f.Write("hello world", 11);
        EXPECT_EQ(11u, f.GetLength());
        EXPECT_EQ(11u, f.GetPosition());
        f.Flush();
        f.SeekToBegin();
        char buf[32] = {};
        EXPECT_EQ(5u, f.Read(buf, 5));
        EXPECT_EQ(std::string("hello"), std::string(buf, 5));
        // Two bytes before the end of 11 is position 9. The next read asks for 32 bytes and gets
        // the 2 that are left.
        EXPECT_EQ(9u, f.Seek(-2, CFile::end));
        EXPECT_EQ(2u, f.Read(buf, sizeof(buf)));
        EXPECT_EQ(0u, f.Read(buf, sizeof(buf)));   // end of file is not an error
        // The position is 11 after the reads, and 11 - 8 = 3.
        EXPECT_EQ(3u, f.Seek(-8, CFile::current));
        // Cuts "hello world" down to "hell", which the comparison after the block expects.
        f.SetLength(4);
        EXPECT_EQ(4u, f.GetLength());
        // SeekToEnd returns the new end, 4, and 4 + 7 = 11.
        EXPECT_EQ(11u, f.SeekToEnd() + 7);
        EXPECT_STREQ(L"data.bin", f.GetFileName());
        EXPECT_STREQ(L"data", f.GetFileTitle());
        EXPECT_EQ(0, f.GetFilePath().CompareNoCase(path.c_str()));

        EXPECT_EQ(CFileException::badSeek, FileErrorOf([&] { f.Seek(-100, CFile::begin); }));
        f.Close();
        // Close resets the handle, so the object no longer refers to the file.
        EXPECT_EQ(CFile::hFileNull, f.m_hFile);
    }
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    EXPECT_EQ("hell", bytes);

    // modeNoTruncate keeps the content; modeCreate alone empties the file.
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite);
        // Opening puts the position at the start. Without this seek the "o" would overwrite the
        // "h" instead of completing "hello".
        f.SeekToEnd();
        f.Write("o", 1);
    }
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    EXPECT_EQ("hello", bytes);
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(0u, f.GetLength());
    }
}

TEST(CFile, OpenFailuresReportTheCause)
{
    TempDir dir;
    std::wstring missing = dir / L"missing.txt";

    struct Case
    {
        std::wstring path;
        UINT flags;
        int cause;
        LONG osError;
    };
    // The last two rows share the cause badPath but differ in the system's code, so both fields
    // are needed to tell a missing directory from an empty name.
    const Case cases[] = {
        { missing, CFile::modeRead, CFileException::fileNotFound, ERROR_FILE_NOT_FOUND },
        { dir / L"no\\such\\dir\\x.txt", CFile::modeCreate | CFile::modeWrite, CFileException::badPath, ERROR_PATH_NOT_FOUND },
        { L"", CFile::modeRead, CFileException::badPath, ERROR_INVALID_NAME },
    };
    for (const Case& c : cases)
    {
        CFile f;
        CFileException e;
        EXPECT_FALSE(f.Open(c.path.c_str(), c.flags, &e));
        EXPECT_EQ(c.cause, e.m_cause);
        EXPECT_EQ(c.osError, e.m_lOsError);
        EXPECT_STREQ(c.path.c_str(), e.m_strFileName);
        EXPECT_EQ(CFile::hFileNull, f.m_hFile);
        // With nowhere to put the details, Open still reports failure by its return value and does
        // not throw.
        EXPECT_FALSE(f.Open(c.path.c_str(), c.flags));   // without an exception object
    }

    // The throwing constructor carries the same information.
    LONG osError = 0;
    EXPECT_EQ(CFileException::fileNotFound,
              FileErrorOf([&] { CFile f(missing.c_str(), CFile::modeRead); }, &osError));
    EXPECT_EQ(ERROR_FILE_NOT_FOUND, osError);

    // Sharing: an exclusive holder keeps others out until it is destroyed.
    std::wstring path = dir / L"locked.txt";
    ASSERT_TRUE(WriteFileBytes(path, "x"));
    {
        CFile holder(path.c_str(), CFile::modeReadWrite | CFile::shareExclusive);
        CFile other;
        CFileException e;
        // The second open would tolerate any sharing itself; it is the holder's exclusive mode
        // that refuses it.
        EXPECT_FALSE(other.Open(path.c_str(), CFile::modeRead | CFile::shareDenyNone, &e));
        EXPECT_EQ(CFileException::sharingViolation, e.m_cause);
    }
    CFile again;
    EXPECT_TRUE(again.Open(path.c_str(), CFile::modeRead | CFile::shareExclusive));
}

TEST(CFile, WrongDirectionThrows)
{
    TempDir dir;
    std::wstring path = dir / L"f.txt";
    ASSERT_TRUE(WriteFileBytes(path, "abc"));
    char buf[4];
    {
        CFile f(path.c_str(), CFile::modeRead);
        // The open succeeds, and the wrong direction shows only when the call is made.
        EXPECT_EQ(CFileException::accessDenied, FileErrorOf([&] { f.Write("x", 1); }));
    }
    {
        CFile f(path.c_str(), CFile::modeWrite);
        EXPECT_EQ(CFileException::accessDenied, FileErrorOf([&] { f.Read(buf, 1); }));
    }
    CFile closed;
    // A file that was never opened has no handle, which gives invalidFile instead of accessDenied.
    EXPECT_EQ(CFileException::invalidFile, FileErrorOf([&] { closed.Read(buf, 1); }));
}

TEST(CFile, StatusRenameRemove)
{
    TempDir dir;
    std::wstring a = dir / L"a.txt";
    std::wstring b = dir / L"b.txt";
    ASSERT_TRUE(WriteFileBytes(a, "12345"));

    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(a.c_str(), status));
    EXPECT_EQ(5u, status.m_size);
    // Windows file names ignore case, so the full name is compared that way.
    EXPECT_EQ(0, _wcsicmp(a.c_str(), status.m_szFullName));
    // The span is signed, so it needs both limits: with the upper one alone, a time far in the
    // future would pass.
    CTimeSpan age = CTime::GetCurrentTime() - status.m_mtime;
    EXPECT_LT(age.GetTotalSeconds(), 120);
    EXPECT_GT(age.GetTotalSeconds(), -120);
    EXPECT_FALSE(status.m_attribute & CFile::directory);
    ASSERT_TRUE(CFile::GetStatus(dir.Path().c_str(), status));
    EXPECT_TRUE(status.m_attribute & CFile::directory);

    CFile::Rename(a.c_str(), b.c_str());
    // For a missing file the static GetStatus returns FALSE, whereas Rename and Remove below
    // throw.
    EXPECT_FALSE(CFile::GetStatus(a.c_str(), status));
    {
        CFile f(b.c_str(), CFile::modeRead);
        // The member version takes the status from the open file, without a path.
        ASSERT_TRUE(f.GetStatus(status));
        EXPECT_EQ(5u, status.m_size);
    }
    // The first rename moved a.txt away, so the source is what is not found.
    EXPECT_EQ(CFileException::fileNotFound, FileErrorOf([&] { CFile::Rename(a.c_str(), b.c_str()); }));
    CFile::Remove(b.c_str());
    EXPECT_FALSE(FileExists(b));
    EXPECT_EQ(CFileException::fileNotFound, FileErrorOf([&] { CFile::Remove(b.c_str()); }));
}
