/*
 * Stores elements in three shapes: contiguous arrays over std::vector, linked lists whose nodes
 * are allocated one by one, and hash maps with chained buckets. Lists and maps own their nodes and
 * free them on removal and destruction, while arrays leave storage to the vector. Map lookups
 * depend on HashKey and CompareElements agreeing about which keys are equal. The typed wrappers
 * add casts but no data, and the concrete classes at the end add runtime class information to a
 * template instance. No method takes a lock, so sharing an object between threads needs outside
 * synchronisation.
 */
#pragma once
// Collections, included by afx.h (afxtempl.h and afxcoll.h include afx.h):
// the templates CArray, CList, CMap and the typed pointer wrappers, then the MFC
// collection classes made of them.
// An index out of range, or GetHead/GetTail/RemoveHead/RemoveTail of an empty list, throws
// CInvalidArgException* instead of touching memory it does not own.

#include <algorithm>
#include <new>
#include <vector>

// ---------------------------------------------------------------------------------------
// Element helpers, specialisable for own key and element types.

template<class TYPE, class ARG_TYPE>
inline BOOL AFXAPI CompareElements(const TYPE* pElement1, const ARG_TYPE* pElement2)
{
    // The two types may differ: CMapStringToPtr compares a stored CString with an LPCTSTR. Keys
    // that compare equal here must also give equal HashKey results, or a map searches the wrong
    // bucket.
    return *pElement1 == *pElement2;
}

// The shifts and the multiplication are reversible in 64 bits, so different inputs collide only
// once the result is cut to 32 bits. Zero maps to zero.
inline UINT AfxHashMix(unsigned long long value)
{
    value ^= value >> 33;
    value *= 0xff51afd7ed558ccdULL;
    // Only the low 32 bits are returned, so the upper bits of the product are folded into them
    // first.
    value ^= value >> 33;
    return (UINT)value;
}

UINT AFXAPI AfxHashString(LPCWSTR key);
UINT AFXAPI AfxHashString(LPCSTR key);

// Integers, enums and pointers hash by value; strings by their characters.
template<class ARG_KEY>
inline UINT AFXAPI HashKey(ARG_KEY key)
{
    return AfxHashMix((unsigned long long)(DWORD_PTR)key);
}
// The general template would hash the address, and two buffers with the same text could land in
// different buckets. Maps call HashKey with ARG_KEY as the template argument, so a specialisation
// must name that exact type; this is why const CString& and CString each have one.
template<> inline UINT AFXAPI HashKey<LPCWSTR>(LPCWSTR key) { return AfxHashString(key); }
template<> inline UINT AFXAPI HashKey<LPWSTR>(LPWSTR key) { return AfxHashString(key); }
template<> inline UINT AFXAPI HashKey<LPCSTR>(LPCSTR key) { return AfxHashString(key); }
template<> inline UINT AFXAPI HashKey<LPSTR>(LPSTR key) { return AfxHashString(key); }
template<> inline UINT AFXAPI HashKey<const CString&>(const CString& key) { return AfxHashString(key.GetString()); }
template<> inline UINT AFXAPI HashKey<CString>(CString key) { return AfxHashString(key.GetString()); }
template<> inline UINT AFXAPI HashKey<const CStringA&>(const CStringA& key) { return AfxHashString(key.GetString()); }
template<> inline UINT AFXAPI HashKey<CStringA>(CStringA key) { return AfxHashString(key.GetString()); }
// The general template casts through DWORD_PTR, which is 32 bits wide in a 32-bit build, so 64-bit
// keys have their own versions to keep the upper half.
template<> inline UINT AFXAPI HashKey<long long>(long long key) { return AfxHashMix((unsigned long long)key); }
template<> inline UINT AFXAPI HashKey<unsigned long long>(unsigned long long key) { return AfxHashMix(key); }

// ---------------------------------------------------------------------------------------
// CArray

template<class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject
{
public:
    CArray() : m_nGrowBy(0) {}
    virtual ~CArray() {}

    INT_PTR GetSize() const { return (INT_PTR)m_data.size(); }
    INT_PTR GetCount() const { return (INT_PTR)m_data.size(); }
    BOOL IsEmpty() const { return m_data.empty(); }
    // The size becomes signed before the subtraction, so an empty array gives -1.
    INT_PTR GetUpperBound() const { return (INT_PTR)m_data.size() - 1; }

    // New elements are value-initialised (zero for numbers and pointers).
    void SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1)
    {
        if (nNewSize < 0)
            AfxThrowInvalidArgException();
        // The default of -1 keeps the current growth step.
        if (nGrowBy >= 0)
            m_nGrowBy = nGrowBy;
        // A positive step reserves room ahead: with 10 elements, a capacity of 10 and a step of
        // 16, growing to 11 reserves max(11, 26) = 26 slots. With a step of 0 the vector's own
        // growth policy applies.
        if ((size_t)nNewSize > m_data.capacity() && m_nGrowBy > 0)
            m_data.reserve(std::max((size_t)nNewSize, m_data.size() + (size_t)m_nGrowBy));
        m_data.resize((size_t)nNewSize);
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    // The capacity is kept; FreeExtra afterwards asks the vector to release it.
    void RemoveAll() { m_data.clear(); }

    const TYPE& GetAt(INT_PTR nIndex) const { return m_data[CheckIndex(nIndex)]; }
    TYPE& GetAt(INT_PTR nIndex) { return m_data[CheckIndex(nIndex)]; }
    void SetAt(INT_PTR nIndex, ARG_TYPE newElement) { m_data[CheckIndex(nIndex)] = newElement; }
    const TYPE& ElementAt(INT_PTR nIndex) const { return m_data[CheckIndex(nIndex)]; }
    TYPE& ElementAt(INT_PTR nIndex) { return m_data[CheckIndex(nIndex)]; }
    // An empty vector may hand out a non-null pointer, so that case is mapped to NULL. The pointer
    // is good only until the array reallocates.
    const TYPE* GetData() const { return m_data.empty() ? NULL : m_data.data(); }
    TYPE* GetData() { return m_data.empty() ? NULL : m_data.data(); }

    void SetAtGrow(INT_PTR nIndex, ARG_TYPE newElement)
    {
        if (nIndex < 0)
            AfxThrowInvalidArgException();
        // Writing past the end also fills the gap: with 2 elements, index 5 resizes to 6 and
        // leaves elements 2 to 4 value-initialised.
        if (nIndex >= GetSize())
        {
            TYPE copy(newElement);   // newElement may live inside this array
            SetSize(nIndex + 1);
            m_data[(size_t)nIndex] = std::move(copy);
        }
        else
        {
            m_data[(size_t)nIndex] = newElement;
        }
    }
    INT_PTR Add(ARG_TYPE newElement)
    {
        INT_PTR nIndex = GetSize();
        SetAtGrow(nIndex, newElement);
        return nIndex;
    }
    INT_PTR Append(const CArray& src)
    {
        INT_PTR nOldSize = GetSize();
        if (&src == this)
        {
            // vector::insert does not accept a range taken from the vector being changed, so
            // appending an array to itself goes through a copy.
            std::vector<TYPE> copy(src.m_data);
            m_data.insert(m_data.end(), copy.begin(), copy.end());
        }
        else
        {
            m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        }
        return nOldSize;
    }
    void Copy(const CArray& src)
    {
        // Only the elements are taken over; this array keeps its own m_nGrowBy.
        if (&src != this)
            m_data = src.m_data;
    }

    const TYPE& operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }

    // Inserting at or past the end grows the array up to nIndex first.
    void InsertAt(INT_PTR nIndex, ARG_TYPE newElement, INT_PTR nCount = 1)
    {
        if (nIndex < 0 || nCount < 0)
            AfxThrowInvalidArgException();
        // A zero count leaves the size alone, even when nIndex lies past the end.
        if (nCount == 0)
            return;
        // Taken before SetSize, which may reallocate and so invalidate a reference into this
        // array.
        TYPE copy(newElement);
        if (nIndex > GetSize())
            SetSize(nIndex);
        m_data.insert(m_data.begin() + nIndex, (size_t)nCount, copy);
    }
    void InsertAt(INT_PTR nStartIndex, const CArray* pNewArray)
    {
        if (pNewArray == NULL || nStartIndex < 0)
            AfxThrowInvalidArgException();
        if (pNewArray->GetSize() == 0)
            return;
        // The copy lets pNewArray be this array, whose contents SetSize and insert are about to
        // change.
        std::vector<TYPE> copy(pNewArray->m_data);
        if (nStartIndex > GetSize())
            SetSize(nStartIndex);
        m_data.insert(m_data.begin() + nStartIndex, copy.begin(), copy.end());
    }
    void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1)
    {
        // Comparing nCount with the remaining length avoids an overflow in nIndex + nCount. With 5
        // elements, index 3 accepts a count of up to 2, and index 5 accepts only 0.
        if (nIndex < 0 || nCount < 0 || nIndex > GetSize() || nCount > GetSize() - nIndex)
            AfxThrowInvalidArgException();
        m_data.erase(m_data.begin() + nIndex, m_data.begin() + nIndex + nCount);
    }

protected:
    // The sign is tested before the conversion, because a negative index turned into size_t would
    // become a huge number. GetAt, SetAt and ElementAt use the result directly as a subscript.
    size_t CheckIndex(INT_PTR nIndex) const
    {
        if (nIndex < 0 || nIndex >= (INT_PTR)m_data.size())
            AfxThrowInvalidArgException();
        return (size_t)nIndex;
    }

    std::vector<TYPE> m_data;
    INT_PTR m_nGrowBy;
};

// ---------------------------------------------------------------------------------------
// CList: a doubly linked list; a POSITION is a node and stays valid until that node is
// removed.

template<class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject
{
protected:
    // A NULL pNext or pPrev marks an end of the list; Unlink and the insert methods use it to tell
    // when the tail or head pointer must change.
    struct CNode
    {
        CNode* pNext;
        CNode* pPrev;
        TYPE data;
        CNode(ARG_TYPE value) : pNext(NULL), pPrev(NULL), data(value) {}
    };

public:
    // nBlockSize has no effect here, since each node is a separate allocation.
    explicit CList(INT_PTR nBlockSize = 10) : m_pNodeHead(NULL), m_pNodeTail(NULL), m_nCount(0) { (void)nBlockSize; }
    virtual ~CList() { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    TYPE& GetHead() { return NonEmpty(m_pNodeHead)->data; }
    const TYPE& GetHead() const { return NonEmpty(m_pNodeHead)->data; }
    TYPE& GetTail() { return NonEmpty(m_pNodeTail)->data; }
    const TYPE& GetTail() const { return NonEmpty(m_pNodeTail)->data; }

    TYPE RemoveHead()
    {
        CNode* pNode = NonEmpty(m_pNodeHead);
        // The value is moved out first because Unlink deletes the node that holds it.
        TYPE value(std::move(pNode->data));
        Unlink(pNode);
        return value;
    }
    TYPE RemoveTail()
    {
        CNode* pNode = NonEmpty(m_pNodeTail);
        TYPE value(std::move(pNode->data));
        Unlink(pNode);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return InsertBefore(NULL, newElement); }
    POSITION AddTail(ARG_TYPE newElement) { return InsertAfter(NULL, newElement); }
    void AddHead(CList* pNewList)
    {
        if (pNewList == NULL)
            AfxThrowInvalidArgException();
        // Walk backwards so that the order is kept, and tolerate pNewList == this.
        INT_PTR n = pNewList->GetCount();
        CNode* pNode = pNewList->m_pNodeTail;
        for (INT_PTR i = 0; i < n && pNode != NULL; i++)
        {
            CNode* pPrev = pNode->pPrev;
            // The element is copied into a new node, so the source list keeps its own.
            AddHead(pNode->data);
            pNode = pPrev;
        }
    }
    void AddTail(CList* pNewList)
    {
        if (pNewList == NULL)
            AfxThrowInvalidArgException();
        // The count is fixed up front so that adding a list to itself ends. With 1 2, the second
        // step already sees the appended 1 as pNext, and only n = 2 stops the walk at 1 2 1 2.
        INT_PTR n = pNewList->GetCount();
        CNode* pNode = pNewList->m_pNodeHead;
        for (INT_PTR i = 0; i < n && pNode != NULL; i++)
        {
            CNode* pNext = pNode->pNext;
            AddTail(pNode->data);
            pNode = pNext;
        }
    }

    void RemoveAll()
    {
        CNode* pNode = m_pNodeHead;
        while (pNode != NULL)
        {
            CNode* pNext = pNode->pNext;
            delete pNode;
            pNode = pNext;
        }
        m_pNodeHead = m_pNodeTail = NULL;
        m_nCount = 0;
    }

    POSITION GetHeadPosition() const { return (POSITION)m_pNodeHead; }
    POSITION GetTailPosition() const { return (POSITION)m_pNodeTail; }
    // Returns the element at rPosition and moves rPosition on (NULL after the last).
    TYPE& GetNext(POSITION& rPosition)
    {
        // A NULL position throws in Node, so a loop must test the position before each call. The
        // position moves on before the element is returned, so a caller that saved the old
        // position can remove that element and continue.
        CNode* pNode = Node(rPosition);
        rPosition = (POSITION)pNode->pNext;
        return pNode->data;
    }
    const TYPE& GetNext(POSITION& rPosition) const
    {
        CNode* pNode = Node(rPosition);
        rPosition = (POSITION)pNode->pNext;
        return pNode->data;
    }
    TYPE& GetPrev(POSITION& rPosition)
    {
        // Walks the other way: after the head element the position becomes NULL.
        CNode* pNode = Node(rPosition);
        rPosition = (POSITION)pNode->pPrev;
        return pNode->data;
    }
    const TYPE& GetPrev(POSITION& rPosition) const
    {
        CNode* pNode = Node(rPosition);
        rPosition = (POSITION)pNode->pPrev;
        return pNode->data;
    }

    TYPE& GetAt(POSITION position) { return Node(position)->data; }
    const TYPE& GetAt(POSITION position) const { return Node(position)->data; }
    void SetAt(POSITION pos, ARG_TYPE newElement) { Node(pos)->data = newElement; }
    void RemoveAt(POSITION position) { Unlink(Node(position)); }

    // A NULL position inserts at the head (InsertBefore) or the tail (InsertAfter).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        // pOld ends up NULL only for an empty list, and the new node then becomes both head and
        // tail.
        CNode* pOld = position == NULL ? m_pNodeHead : Node(position);
        // Created before any link changes, so an exception from new or from copying the element
        // leaves the list as it was.
        CNode* pNew = new CNode(newElement);
        if (pOld == NULL)
        {
            m_pNodeHead = m_pNodeTail = pNew;
        }
        else
        {
            // pOld->pPrev is overwritten last because the earlier steps still read the old
            // neighbour. Inserting X before B in A B first links X to A and B, then sets A.pNext
            // and finally B.pPrev, giving A X B.
            pNew->pPrev = pOld->pPrev;
            pNew->pNext = pOld;
            if (pOld->pPrev != NULL)
                pOld->pPrev->pNext = pNew;
            else
                m_pNodeHead = pNew;
            pOld->pPrev = pNew;
        }
        m_nCount++;
        return (POSITION)pNew;
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        CNode* pOld = position == NULL ? m_pNodeTail : Node(position);
        CNode* pNew = new CNode(newElement);
        if (pOld == NULL)
        {
            m_pNodeHead = m_pNodeTail = pNew;
        }
        else
        {
            // When pOld is the tail its pNext is NULL, so the new node inherits that NULL and
            // m_pNodeTail moves to it.
            pNew->pNext = pOld->pNext;
            pNew->pPrev = pOld;
            if (pOld->pNext != NULL)
                pOld->pNext->pPrev = pNew;
            else
                m_pNodeTail = pNew;
            pOld->pNext = pNew;
        }
        m_nCount++;
        return (POSITION)pNew;
    }

    // Searches after startAfter (from the head when NULL); NULL when not found.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = NULL) const
    {
        // The start node itself is skipped, so passing the last hit back in finds the next
        // duplicate: in 7 3 7, a second search for 7 returns the third node.
        CNode* pNode = startAfter == NULL ? m_pNodeHead : Node(startAfter)->pNext;
        for (; pNode != NULL; pNode = pNode->pNext)
        {
            if (CompareElements(&pNode->data, &searchValue))
                return (POSITION)pNode;
        }
        return NULL;
    }
    // Position of the nIndex-th element; NULL when out of range.
    POSITION FindIndex(INT_PTR nIndex) const
    {
        // With the range checked here, the walk below cannot run off the end and needs no NULL
        // test. Its cost grows with nIndex.
        if (nIndex < 0 || nIndex >= m_nCount)
            return NULL;
        CNode* pNode = m_pNodeHead;
        while (nIndex-- > 0)
            pNode = pNode->pNext;
        return (POSITION)pNode;
    }

protected:
    // Works as the empty check because the head and tail pointers are NULL exactly when the list
    // has no nodes.
    CNode* NonEmpty(CNode* pNode) const
    {
        if (pNode == NULL)
            AfxThrowInvalidArgException();
        return pNode;
    }
    static CNode* Node(POSITION pos)
    {
        // BEFORE_START_POSITION is the marker that CMap hands out as its start. Any other value is
        // taken as a node, so the position must come from this list and its node must still be in
        // it.
        if (pos == NULL || pos == BEFORE_START_POSITION)
            AfxThrowInvalidArgException();
        return (CNode*)pos;
    }
    // Joins the neighbours around the node, then frees it. For the only node both neighbours are
    // NULL, so head and tail both become NULL.
    void Unlink(CNode* pNode)
    {
        if (pNode->pPrev != NULL)
            pNode->pPrev->pNext = pNode->pNext;
        else
            m_pNodeHead = pNode->pNext;
        if (pNode->pNext != NULL)
            pNode->pNext->pPrev = pNode->pPrev;
        else
            m_pNodeTail = pNode->pPrev;
        delete pNode;
        m_nCount--;
    }

    CNode* m_pNodeHead;
    CNode* m_pNodeTail;
    INT_PTR m_nCount;
};

// ---------------------------------------------------------------------------------------
// CMap: a hash table. Iteration with GetStartPosition/GetNextAssoc visits every pair once;
// the pair just returned may be removed with RemoveKey before going on. The table grows as
// pairs are added (never while only looking up or removing).

template<class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject
{
public:
    // These names let derived classes refer to the map's types; CTypedPtrMap declares its key
    // parameters and temporaries with them.
    typedef KEY BASE_KEY;
    typedef ARG_KEY BASE_ARG_KEY;
    typedef VALUE BASE_VALUE;
    typedef ARG_VALUE BASE_ARG_VALUE;

    class CPair
    {
    public:
        // The key is const because changing it in place would leave the pair in the bucket of its
        // old hash.
        const KEY key;
        VALUE value;
    protected:
        explicit CPair(ARG_KEY keyval) : key(keyval), value() {}
    };

protected:
    // The node behind each CPair that the map hands out, with the chain link and the full hash
    // added. Keeping the hash lets Rehash and Following work out a bucket without calling HashKey
    // again.
    class CAssoc : public CPair
    {
    public:
        CAssoc* pNext;
        UINT nHashValue;
        CAssoc(ARG_KEY keyval, UINT nHash) : CPair(keyval), pNext(NULL), nHashValue(nHash) {}
    };

public:
    // Buckets are created by the first insertion or by InitHashTable; until then m_nHashTableSize
    // is only the planned size. nBlockSize has no effect.
    explicit CMap(INT_PTR nBlockSize = 10) : m_nHashTableSize(17), m_nCount(0) { (void)nBlockSize; }
    virtual ~CMap() { RemoveAll(); }

    INT_PTR GetCount() const { return m_nCount; }
    INT_PTR GetSize() const { return m_nCount; }
    BOOL IsEmpty() const { return m_nCount == 0; }

    BOOL Lookup(ARG_KEY key, VALUE& rValue) const
    {
        UINT nHash;
        CAssoc* pAssoc = GetAssocAt(key, nHash);
        // On a miss rValue keeps whatever the caller had in it.
        if (pAssoc == NULL)
            return FALSE;
        rValue = pAssoc->value;
        return TRUE;
    }
    const CPair* PLookup(ARG_KEY key) const
    {
        UINT nHash;
        return GetAssocAt(key, nHash);
    }
    CPair* PLookup(ARG_KEY key)
    {
        UINT nHash;
        return GetAssocAt(key, nHash);
    }

    // Merely reading a missing key through this operator adds it with a value-initialised value;
    // Lookup and PLookup do not. The returned reference survives later growth, because Rehash
    // relinks nodes without moving them, and ends when the pair is removed.
    VALUE& operator[](ARG_KEY key)
    {
        UINT nHash;
        CAssoc* pAssoc = GetAssocAt(key, nHash);
        if (pAssoc == NULL)
        {
            // The table grows at an average of two pairs per bucket: with 17 buckets, adding the
            // 35th pair finds m_nCount at 34 = 17 * 2 and enlarges the table to 17 * 4 + 1 = 69.
            // Only a new key gets this far, so overwriting a value does not rehash.
            if (m_buckets.empty())
                m_buckets.assign(m_nHashTableSize, NULL);
            else if ((UINT_PTR)m_nCount >= (UINT_PTR)m_nHashTableSize * 2)
                Rehash(m_nHashTableSize * 4 + 1);
            pAssoc = new CAssoc(key, nHash);
            // Computed after the possible Rehash, which changes the modulus. The node then goes to
            // the front of its chain.
            UINT nBucket = nHash % m_nHashTableSize;
            pAssoc->pNext = m_buckets[nBucket];
            m_buckets[nBucket] = pAssoc;
            m_nCount++;
        }
        return pAssoc->value;
    }
    // For a key already present only the value is replaced; the stored key object stays.
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { (*this)[key] = newValue; }

    BOOL RemoveKey(ARG_KEY key)
    {
        if (m_buckets.empty())
            return FALSE;
        UINT nHash = HashKey<ARG_KEY>(key);
        // Points to the link that leads to pAssoc, either the bucket slot or the previous node's
        // pNext, so removing the first node of a chain needs no special case.
        CAssoc** ppAssocPrev = &m_buckets[nHash % m_nHashTableSize];
        for (CAssoc* pAssoc = *ppAssocPrev; pAssoc != NULL; pAssoc = pAssoc->pNext)
        {
            if (pAssoc->nHashValue == nHash && CompareElements(&pAssoc->key, &key))
            {
                *ppAssocPrev = pAssoc->pNext;
                delete pAssoc;
                m_nCount--;
                return TRUE;
            }
            ppAssocPrev = &pAssoc->pNext;
        }
        return FALSE;
    }
    void RemoveAll()
    {
        for (size_t i = 0; i < m_buckets.size(); i++)
        {
            CAssoc* pAssoc = m_buckets[i];
            while (pAssoc != NULL)
            {
                CAssoc* pNext = pAssoc->pNext;
                delete pAssoc;
                pAssoc = pNext;
            }
        }
        // m_nHashTableSize is kept, so the next insertion allocates the same number of buckets
        // again.
        m_buckets.clear();
        m_nCount = 0;
    }

    // The marker means "not started", and GetNextAssoc turns it into the first pair. An empty map
    // gives NULL, so a loop that tests the position ends at once.
    POSITION GetStartPosition() const { return m_nCount == 0 ? NULL : BEFORE_START_POSITION; }
    void GetNextAssoc(POSITION& rNextPosition, KEY& rKey, VALUE& rValue) const
    {
        CAssoc* pAssoc = (CAssoc*)rNextPosition;
        if (pAssoc == NULL)
            AfxThrowInvalidArgException();
        if (pAssoc == (CAssoc*)BEFORE_START_POSITION)
            pAssoc = FirstFrom(0);
        // Reached when the map was emptied after GetStartPosition returned the marker.
        if (pAssoc == NULL)
            AfxThrowInvalidArgException();
        // The position now points to the following node, so removing that other pair before the
        // next call would leave the position dangling.
        rNextPosition = (POSITION)Following(pAssoc);
        rKey = pAssoc->key;
        rValue = pAssoc->value;
    }
    const CPair* PGetFirstAssoc() const { return m_nCount == 0 ? NULL : FirstFrom(0); }
    CPair* PGetFirstAssoc() { return m_nCount == 0 ? NULL : FirstFrom(0); }
    // Reads the links of pAssocRet itself, so fetch the next pair before removing this one. The
    // downcast holds because the pairs in a map are created as CAssoc.
    const CPair* PGetNextAssoc(const CPair* pAssocRet) const { return Following((CAssoc*)pAssocRet); }
    CPair* PGetNextAssoc(const CPair* pAssocRet) { return Following((CAssoc*)pAssocRet); }

    UINT GetHashTableSize() const { return m_nHashTableSize; }
    // A table size for the expected number of pairs (a prime of about 1.2 times that count
    // is a good choice).
    void InitHashTable(UINT hashSize, BOOL bAllocNow = TRUE)
    {
        // A size of zero would make the bucket calculation divide by zero.
        if (hashSize == 0)
            AfxThrowInvalidArgException();
        // With pairs present the nodes must be relinked at once, so bAllocNow plays no part.
        if (m_nCount > 0)
            Rehash(hashSize);
        else
        {
            m_buckets.clear();
            m_nHashTableSize = hashSize;
            if (bAllocNow)
                m_buckets.assign(m_nHashTableSize, NULL);
        }
    }

protected:
    CAssoc* GetAssocAt(ARG_KEY key, UINT& nHash) const
    {
        // Set even when there are no buckets, because operator[] reuses the hash for the node it
        // adds.
        nHash = HashKey<ARG_KEY>(key);
        if (m_buckets.empty())
            return NULL;
        for (CAssoc* pAssoc = m_buckets[nHash % m_nHashTableSize]; pAssoc != NULL; pAssoc = pAssoc->pNext)
        {
            // Comparing the stored hash first spares a CompareElements call for most of the other
            // keys in the chain.
            if (pAssoc->nHashValue == nHash && CompareElements(&pAssoc->key, &key))
                return pAssoc;
        }
        return NULL;
    }
    CAssoc* FirstFrom(size_t nBucket) const
    {
        for (; nBucket < m_buckets.size(); nBucket++)
        {
            if (m_buckets[nBucket] != NULL)
                return m_buckets[nBucket];
        }
        return NULL;
    }
    CAssoc* Following(CAssoc* pAssoc) const
    {
        if (pAssoc->pNext != NULL)
            return pAssoc->pNext;
        // The end of a chain leads to the next non-empty bucket. A hash of 100 with 17 buckets
        // lies in bucket 15, so the search resumes at 16.
        return FirstFrom(pAssoc->nHashValue % m_nHashTableSize + 1);
    }
    void Rehash(UINT nNewSize)
    {
        // Allocated before any link is touched, so a failure here leaves the map intact.
        std::vector<CAssoc*> buckets(nNewSize, NULL);
        for (size_t i = 0; i < m_buckets.size(); i++)
        {
            CAssoc* pAssoc = m_buckets[i];
            while (pAssoc != NULL)
            {
                CAssoc* pNext = pAssoc->pNext;
                // A hash of 100 moves from bucket 15 of 17 to bucket 31 of 69. Nodes are pushed to
                // the front of their new chains, so the iteration order changes, and adding keys
                // during an iteration can make it skip or repeat pairs.
                UINT nBucket = pAssoc->nHashValue % nNewSize;
                pAssoc->pNext = buckets[nBucket];
                buckets[nBucket] = pAssoc;
                pAssoc = pNext;
            }
        }
        m_buckets.swap(buckets);
        m_nHashTableSize = nNewSize;
    }

    // Either empty or exactly m_nHashTableSize long. Slot i heads the chain of nodes whose
    // nHashValue % m_nHashTableSize is i.
    std::vector<CAssoc*> m_buckets;
    UINT m_nHashTableSize;
    INT_PTR m_nCount;
};

// ---------------------------------------------------------------------------------------
// Typed pointer wrappers over CPtrArray/CObArray, CPtrList/CObList and the pointer maps.

template<class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS
{
public:
    TYPE GetAt(INT_PTR nIndex) const { return (TYPE)BASE_CLASS::GetAt(nIndex); }
    // Reinterprets the stored slot in place, so assigning through the reference changes the array
    // itself. This needs a TYPE pointer to hold the same address as the base pointer in the slot.
    TYPE& ElementAt(INT_PTR nIndex) { return (TYPE&)BASE_CLASS::ElementAt(nIndex); }
    void SetAt(INT_PTR nIndex, TYPE ptr) { BASE_CLASS::SetAt(nIndex, ptr); }
    void SetAtGrow(INT_PTR nIndex, TYPE newElement) { BASE_CLASS::SetAtGrow(nIndex, newElement); }
    INT_PTR Add(TYPE newElement) { return BASE_CLASS::Add(newElement); }
    INT_PTR Append(const CTypedPtrArray& src) { return BASE_CLASS::Append(src); }
    void Copy(const CTypedPtrArray& src) { BASE_CLASS::Copy(src); }
    void InsertAt(INT_PTR nIndex, TYPE newElement, INT_PTR nCount = 1) { BASE_CLASS::InsertAt(nIndex, newElement, nCount); }
    void InsertAt(INT_PTR nStartIndex, CTypedPtrArray* pNewArray) { BASE_CLASS::InsertAt(nStartIndex, pNewArray); }
    TYPE* GetData() { return (TYPE*)BASE_CLASS::GetData(); }
    const TYPE* GetData() const { return (const TYPE*)BASE_CLASS::GetData(); }
    TYPE operator[](INT_PTR nIndex) const { return GetAt(nIndex); }
    TYPE& operator[](INT_PTR nIndex) { return ElementAt(nIndex); }
};

template<class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS
{
public:
    explicit CTypedPtrList(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

    TYPE& GetHead() { return (TYPE&)BASE_CLASS::GetHead(); }
    TYPE GetHead() const { return (TYPE)BASE_CLASS::GetHead(); }
    TYPE& GetTail() { return (TYPE&)BASE_CLASS::GetTail(); }
    TYPE GetTail() const { return (TYPE)BASE_CLASS::GetTail(); }
    TYPE RemoveHead() { return (TYPE)BASE_CLASS::RemoveHead(); }
    TYPE RemoveTail() { return (TYPE)BASE_CLASS::RemoveTail(); }
    POSITION AddHead(TYPE newElement) { return BASE_CLASS::AddHead(newElement); }
    POSITION AddTail(TYPE newElement) { return BASE_CLASS::AddTail(newElement); }
    // Over CPtrList the argument could also convert to a void* element, but C++ ranks conversion
    // to a base class pointer higher, so the list overload is chosen.
    void AddHead(CTypedPtrList* pNewList) { BASE_CLASS::AddHead(pNewList); }
    void AddTail(CTypedPtrList* pNewList) { BASE_CLASS::AddTail(pNewList); }
    TYPE& GetNext(POSITION& rPosition) { return (TYPE&)BASE_CLASS::GetNext(rPosition); }
    TYPE GetNext(POSITION& rPosition) const { return (TYPE)BASE_CLASS::GetNext(rPosition); }
    TYPE& GetPrev(POSITION& rPosition) { return (TYPE&)BASE_CLASS::GetPrev(rPosition); }
    TYPE GetPrev(POSITION& rPosition) const { return (TYPE)BASE_CLASS::GetPrev(rPosition); }
    TYPE& GetAt(POSITION position) { return (TYPE&)BASE_CLASS::GetAt(position); }
    TYPE GetAt(POSITION position) const { return (TYPE)BASE_CLASS::GetAt(position); }
    void SetAt(POSITION pos, TYPE newElement) { BASE_CLASS::SetAt(pos, newElement); }
    POSITION InsertBefore(POSITION position, TYPE newElement) { return BASE_CLASS::InsertBefore(position, newElement); }
    POSITION InsertAfter(POSITION position, TYPE newElement) { return BASE_CLASS::InsertAfter(position, newElement); }
};

template<class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS
{
public:
    explicit CTypedPtrMap(INT_PTR nBlockSize = 10) : BASE_CLASS(nBlockSize) {}

    BOOL Lookup(typename BASE_CLASS::BASE_ARG_KEY key, VALUE& rValue) const
    {
        // The base method needs a reference to its own value type, so the result goes through a
        // temporary and is cast only on a hit.
        typename BASE_CLASS::BASE_VALUE value;
        if (!BASE_CLASS::Lookup(key, value))
            return FALSE;
        rValue = (VALUE)value;
        return TRUE;
    }
    // Like the base operator, this inserts a missing key, here with a NULL pointer that the caller
    // can then assign.
    VALUE& operator[](typename BASE_CLASS::BASE_ARG_KEY key) { return (VALUE&)BASE_CLASS::operator[](key); }
    void SetAt(KEY key, VALUE newValue) { BASE_CLASS::SetAt(key, newValue); }
    BOOL RemoveKey(KEY key) { return BASE_CLASS::RemoveKey(key); }
    void GetNextAssoc(POSITION& rPosition, KEY& rKey, VALUE& rValue) const
    {
        typename BASE_CLASS::BASE_KEY key;
        typename BASE_CLASS::BASE_VALUE value;
        BASE_CLASS::GetNextAssoc(rPosition, key, value);
        rKey = (KEY)key;
        rValue = (VALUE)value;
    }
};

// ---------------------------------------------------------------------------------------
// The MFC collection classes

#define AFX_DECLARE_ARRAY(class_name, TYPE, ARG_TYPE) \
    class class_name : public CArray<TYPE, ARG_TYPE> \
    { \
        DECLARE_DYNAMIC(class_name) \
    public: \
        class_name() {} \
    };

// The pointer collections hold bare pointers: removing an element or destroying the collection
// leaves the object pointed to alive, and its owner must delete it. Each class declared here and
// below needs its IMPLEMENT_DYNAMIC line in afxcoll.cpp.
AFX_DECLARE_ARRAY(CPtrArray, void*, void*)
AFX_DECLARE_ARRAY(CObArray, CObject*, CObject*)
AFX_DECLARE_ARRAY(CStringArray, CString, const CString&)
AFX_DECLARE_ARRAY(CDWordArray, DWORD, DWORD)
AFX_DECLARE_ARRAY(CUIntArray, UINT, UINT)
AFX_DECLARE_ARRAY(CWordArray, WORD, WORD)
AFX_DECLARE_ARRAY(CByteArray, BYTE, BYTE)

#define AFX_DECLARE_LIST(class_name, TYPE, ARG_TYPE) \
    class class_name : public CList<TYPE, ARG_TYPE> \
    { \
        DECLARE_DYNAMIC(class_name) \
    public: \
        explicit class_name(INT_PTR nBlockSize = 10) : CList<TYPE, ARG_TYPE>(nBlockSize) {} \
    };

AFX_DECLARE_LIST(CPtrList, void*, void*)
AFX_DECLARE_LIST(CObList, CObject*, CObject*)
AFX_DECLARE_LIST(CStringList, CString, const CString&)

#define AFX_DECLARE_MAP(class_name, KEY, ARG_KEY, VALUE, ARG_VALUE) \
    class class_name : public CMap<KEY, ARG_KEY, VALUE, ARG_VALUE> \
    { \
        DECLARE_DYNAMIC(class_name) \
    public: \
        explicit class_name(INT_PTR nBlockSize = 10) : CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>(nBlockSize) {} \
    };

AFX_DECLARE_MAP(CMapStringToPtr, CString, LPCTSTR, void*, void*)
AFX_DECLARE_MAP(CMapStringToOb, CString, LPCTSTR, CObject*, CObject*)
AFX_DECLARE_MAP(CMapStringToString, CString, LPCTSTR, CString, LPCTSTR)
AFX_DECLARE_MAP(CMapPtrToPtr, void*, void*, void*, void*)
AFX_DECLARE_MAP(CMapPtrToWord, void*, void*, WORD, WORD)
AFX_DECLARE_MAP(CMapWordToPtr, WORD, WORD, void*, void*)
AFX_DECLARE_MAP(CMapWordToOb, WORD, WORD, CObject*, CObject*)
