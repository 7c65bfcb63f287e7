/*
 * Checks the array, list and map classes, both ready-made ones such as CStringArray and the
 * templates and typed wrappers. Two kinds of helper carry much of the work: Join flattens a string
 * array or list to comma-separated text, so one comparison checks content and order together, and
 * ThrowsInvalidArg turns an expected exception into a bool. Each test builds its own collections
 * and shares nothing with the others. Inside a test the steps build on one another, so a changed
 * insertion or removal shifts the expected values below it.
 */
#include <gtest/gtest.h>
#include "afx.h"
#include "afxcoll.h"
#include "afxtempl.h"

#include <map>
#include <set>
#include <string>

namespace {

// True only when f throws a CInvalidArgException: another CException gives false, and so does a
// normal return. The exception arrives by pointer, so its kind is read before Delete may free it.
template<class F> bool ThrowsInvalidArg(F f)
{
    try
    {
        f();
    }
    catch (CException* e)
    {
        bool ok = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
        e->Delete();
        return ok;
    }
    return false;
}

// The comma depends on the index, not on the text so far, so empty elements stay visible: b, c, d,
// two empty ones and z give "b,c,d,,,z".
std::wstring Join(const CStringArray& a)
{
    std::wstring out;
    for (INT_PTR i = 0; i < a.GetSize(); i++)
        out += (i ? L"," : L"") + a[i].str();
    return out;
}

std::wstring Join(const CStringList& l)
{
    // GetNext returns the element at pos and moves pos on, to NULL after the last one, which ends
    // the loop.
    std::wstring out;
    for (POSITION pos = l.GetHeadPosition(); pos != NULL;)
        out += (out.empty() ? L"" : L",") + l.GetNext(pos).str();
    return out;
}

} // namespace

TEST(CArray, InsertRemoveGrow)
{
    CStringArray a;
    EXPECT_EQ(0, a.Add(L"b"));
    EXPECT_EQ(1, a.Add(CString(L"d")));
    // From b,d: a at 0 gives a,b,d, and c at 2 gives a,b,c,d. Index 4 then equals the size, so the
    // two e's are appended.
    a.InsertAt(0, L"a");
    a.InsertAt(2, L"c");
    a.InsertAt(4, L"e", 2);
    EXPECT_EQ(L"a,b,c,d,e,e", Join(a));
    EXPECT_EQ(5, a.GetUpperBound());
    a.RemoveAt(4, 2);
    a.RemoveAt(0);
    EXPECT_EQ(L"b,c,d", Join(a));

    // Inserting past the end grows the array with empty elements first.
    a.InsertAt(5, L"z");
    EXPECT_EQ(L"b,c,d,,,z", Join(a));
    // The size is 6 here, so writing index 7 also creates an empty element 6 and makes the size 8.
    a.SetAtGrow(7, L"y");
    EXPECT_EQ(8, a.GetSize());
    a[0] = L"B";
    a.ElementAt(1) += L"!";
    EXPECT_EQ(L"B,c!,d,,,z,,y", Join(a));

    CStringArray b;
    b.Copy(a);
    // Append returns the index of the first element added, which is the old size.
    EXPECT_EQ(8, b.Append(a));
    EXPECT_EQ(16, b.GetCount());
    // Source and target are the same array, so the 16 elements must be read correctly although the
    // array grows during the call.
    b.Append(b);
    EXPECT_EQ(32, b.GetCount());

    // Valid indexes are 0 to 7. RemoveAt(7, 2) starts on a valid one but runs past the end, and is
    // refused as a whole: the size below is still 8.
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.GetAt(8); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { (void)a[-1]; }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.SetAt(8, L"x"); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.RemoveAt(7, 2); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { a.RemoveAt(-1); }));
    EXPECT_EQ(8, a.GetSize());

    a.RemoveAll();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(NULL, a.GetData());
}

TEST(CArray, NumbersStartAtZeroAndSurviveGrowth)
{
    CDWordArray a;
    // The second argument is the growth step, not a size. The three new elements must read as
    // zero.
    a.SetSize(3, 100);
    EXPECT_EQ(0u, a[0] + a[1] + a[2]);
    for (DWORD i = 0; i < 1000; i++)
        a.Add(i);
    EXPECT_EQ(1003, a.GetSize());
    // The loop's values start after the three zeros, so index 1002 holds 1002 - 3 = 999.
    EXPECT_EQ(999u, a[1002]);
    a.SetSize(2);
    a.FreeExtra();
    EXPECT_EQ(2, a.GetSize());
    // Fetched after the last size change, because a reallocation can move the elements and leave
    // an older pointer dangling.
    DWORD* p = a.GetData();
    p[1] = 7;
    EXPECT_EQ(7u, a.GetAt(1));

    // Adding an element of the array itself while it reallocates.
    CArray<CString> s;
    s.Add(L"self");
    for (int i = 0; i < 100; i++)
        s.Add(s[0]);
    EXPECT_STREQ(L"self", s[100]);
    // The reference points into the array whose elements this insertion shifts, so the value must
    // survive the move.
    s.InsertAt(0, s[50], 3);
    EXPECT_STREQ(L"self", s[2]);
}

TEST(CArray, TypedPointers)
{
    int values[3] = { 1, 2, 3 };
    // The array stores addresses only, so the pointed-to ints must outlive it. The wrapper lets
    // the test use int* without casts.
    CTypedPtrArray<CPtrArray, int*> a;
    for (int& v : values)
        a.Add(&v);
    EXPECT_EQ(2, *a[1]);
    a[1] = &values[2];
    EXPECT_EQ(&values[2], a.GetAt(1));
    // The former element 1, redirected to values[2] above, moves down to index 0, hence the 3.
    a.RemoveAt(0);
    EXPECT_EQ(3, *a.GetAt(0));
}

TEST(CList, Positions)
{
    CStringList l;
    EXPECT_TRUE(l.IsEmpty());
    POSITION posB = l.AddTail(L"b");
    l.AddHead(L"a");
    POSITION posD = l.AddTail(L"d");
    l.InsertBefore(posD, L"c");
    l.InsertAfter(posD, L"e");
    EXPECT_EQ(L"a,b,c,d,e", Join(l));
    EXPECT_EQ(5, l.GetCount());

    EXPECT_EQ(posB, l.Find(L"b"));
    // A search with a start position begins after it, so the only b is not found again.
    EXPECT_EQ(NULL, l.Find(L"b", posB));
    EXPECT_EQ(NULL, l.Find(L"x"));
    EXPECT_STREQ(L"c", l.GetAt(l.FindIndex(2)));
    EXPECT_EQ(NULL, l.FindIndex(5));
    EXPECT_EQ(NULL, l.FindIndex(-1));

    // Removing the element just visited while iterating.
    for (POSITION pos = l.GetHeadPosition(); pos != NULL;)
    {
        POSITION current = pos;
        // GetNext has already moved pos past this element, so removing it leaves the iteration's
        // position valid.
        if (l.GetNext(pos) == L"c")
            l.RemoveAt(current);
    }
    EXPECT_EQ(L"a,b,d,e", Join(l));

    // Backwards
    std::wstring back;
    for (POSITION pos = l.GetTailPosition(); pos != NULL;)
        back += l.GetPrev(pos).str();
    EXPECT_EQ(L"edba", back);

    // posB was taken before the later insertions and the removal of c; a position stays valid as
    // long as its own element is in the list.
    l.SetAt(posB, L"B");
    EXPECT_STREQ(L"a", l.RemoveHead());
    EXPECT_STREQ(L"e", l.RemoveTail());
    EXPECT_STREQ(L"B", l.GetHead());
    EXPECT_STREQ(L"d", l.GetTail());

    // NULL positions insert at the ends.
    l.InsertBefore(NULL, L"first");
    l.InsertAfter(NULL, L"last");
    EXPECT_EQ(L"first,B,d,last", Join(l));

    CStringList copy;
    copy.AddTail(&l);
    // Adding a whole list at the head keeps its order; the block is not reversed as it would be by
    // adding its elements one by one.
    copy.AddHead(&l);
    EXPECT_EQ(L"first,B,d,last,first,B,d,last", Join(copy));

    l.RemoveAll();
    EXPECT_EQ(0, l.GetCount());
    EXPECT_EQ(NULL, l.GetHeadPosition());
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.GetHead(); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.RemoveTail(); }));
    EXPECT_TRUE(ThrowsInvalidArg([&] { l.RemoveAt(NULL); }));
}

TEST(CList, PointersAndTypedList)
{
    // Derives from CObject because CObList holds CObject pointers. The items live on the stack,
    // and the list must not delete them.
    struct Item : CObject { int n; explicit Item(int v) : n(v) {} };
    Item a(1), b(2), c(3);
    CTypedPtrList<CObList, Item*> l;
    l.AddTail(&a);
    l.AddTail(&b);
    l.AddHead(&c);
    EXPECT_EQ(&c, l.GetHead());
    EXPECT_NE((POSITION)NULL, l.Find(&b));
    int sum = 0;
    // Each step appends a digit, so the sum records the order: 3, then 31, then 312.
    for (POSITION pos = l.GetHeadPosition(); pos != NULL;)
        sum = sum * 10 + l.GetNext(pos)->n;
    EXPECT_EQ(312, sum);

    CPtrList p;
    p.AddTail(&a);
    EXPECT_EQ(&a, p.RemoveHead());
    EXPECT_TRUE(p.IsEmpty());
}

TEST(CMap, ManyKeysLookupAndRemoval)
{
    CMapStringToPtr m;
    const int kCount = 5000;
    for (INT_PTR i = 0; i < kCount; i++)
    {
        CString key;
        key.Format(L"key%d", (int)i);
        // Storing i + 1 keeps the values apart from NULL: key0 holds 1 and key4999 holds 5000.
        m[key] = (void*)(i + 1);
    }
    EXPECT_EQ(kCount, m.GetCount());
    m.SetAt(L"key7", (void*)700);
    EXPECT_EQ(kCount, m.GetCount());

    void* value = NULL;
    EXPECT_TRUE(m.Lookup(L"key7", value));
    EXPECT_EQ((void*)700, value);
    EXPECT_TRUE(m.Lookup(CString(L"key4999"), value));
    EXPECT_EQ((void*)5000, value);
    EXPECT_FALSE(m.Lookup(L"KEY7", value));   // keys compare exactly
    EXPECT_FALSE(m.Lookup(L"key5000", value));

    // Remove every odd entry while iterating; every pair is visited exactly once.
    std::set<std::wstring> seen;
    POSITION pos = m.GetStartPosition();
    while (pos != NULL)
    {
        CString key;
        void* v;
        m.GetNextAssoc(pos, key, v);
        EXPECT_TRUE(seen.insert(key.str()).second);
        // Odd values belong to the even-numbered keys: key0 holds 1 and goes, key1 holds 2 and
        // stays. Replacing key7's 8 by 700 kept it even, so exactly 2500 pairs remain.
        if ((INT_PTR)v % 2 == 1)
        {
            EXPECT_TRUE(m.RemoveKey(key));
        }
    }
    EXPECT_EQ((size_t)kCount, seen.size());
    EXPECT_EQ(kCount / 2, m.GetCount());
    EXPECT_FALSE(m.Lookup(L"key0", value));
    EXPECT_TRUE(m.Lookup(L"key1", value));
    EXPECT_FALSE(m.RemoveKey(L"key0"));

    m.RemoveAll();
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(NULL, m.GetStartPosition());
}

TEST(CMap, OtherKeyTypes)
{
    CMapStringToString ss;
    ss[L"a"] = L"1";
    ss.SetAt(L"b", L"2");
    CString v;
    EXPECT_TRUE(ss.Lookup(L"b", v));
    EXPECT_STREQ(L"2", v);
    // PLookup returns the stored pair or NULL and adds nothing, whereas operator[] creates a
    // missing key.
    EXPECT_EQ(NULL, ss.PLookup(L"c"));
    EXPECT_STREQ(L"1", ss.PLookup(L"a")->value);

    CMap<int, int, CString, LPCTSTR> im;
    // The table size is set before the first insertion. With 1000 keys for 101 buckets, several
    // keys have to share one, and negative keys must hash too.
    im.InitHashTable(101);
    for (int i = -500; i < 500; i++)
        im[i] = CString(L'x', i & 7);
    EXPECT_EQ(1000, im.GetCount());
    EXPECT_TRUE(im.Lookup(-500, v));
    // -500 is -504 + 4, so -500 & 7 is 4 and the text has four x's.
    EXPECT_STREQ(L"xxxx", v);
    EXPECT_TRUE(im.RemoveKey(0));
    EXPECT_FALSE(im.Lookup(0, v));

    CMap<CString, const CString&, int, int> cm;
    cm[CString(L"k")] = 3;
    int n = 0;
    EXPECT_TRUE(cm.Lookup(CString(L"k"), n));
    EXPECT_EQ(3, n);

    int x = 0, y = 0;
    CMapPtrToPtr pp;
    pp[&x] = &y;
    void* got = NULL;
    EXPECT_TRUE(pp.Lookup(&x, got));
    EXPECT_EQ(&y, got);
    // &y is in the map as a value, not as a key.
    EXPECT_FALSE(pp.Lookup(&y, got));

    CMapWordToPtr wp;
    wp[7] = &x;
    CMapPtrToWord pw;
    pw[&x] = 9;
    WORD w = 0;
    EXPECT_TRUE(pw.Lookup(&x, w));
    EXPECT_EQ(9, w);

    CTypedPtrMap<CMapStringToPtr, CString, int*> tm;
    tm.SetAt(L"x", &x);
    int* px = NULL;
    EXPECT_TRUE(tm.Lookup(L"x", px));
    EXPECT_EQ(&x, px);
    tm[L"y"] = &y;
    POSITION pos = tm.GetStartPosition();
    // A hash map promises no order, so the pairs are gathered by key before they are checked.
    std::map<std::wstring, int*> all;
    while (pos != NULL)
    {
        CString key;
        int* p;
        tm.GetNextAssoc(pos, key, p);
        all[key.str()] = p;
    }
    EXPECT_EQ(2u, all.size());
    EXPECT_EQ(&y, all[L"y"]);
}
