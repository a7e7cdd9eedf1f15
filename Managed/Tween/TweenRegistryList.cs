using System;
using System.Collections;
using System.Collections.Generic;

// The registry's tables, newest first (index 0), kept oldest first underneath: every launch
// puts its table at the front, which a list stored in index order pays for by moving every
// table already registered. Indices, removal and walks read as they would on a list in
// newest-first order; changing the list while walking it fails as a list's walk does.
internal sealed class NewestFirstList : IEnumerable<Hashtable>
{
    readonly List<Hashtable> m_Oldest = new List<Hashtable>();
    int m_Version;

    public int Count { get { return m_Oldest.Count; } }

    public Hashtable this[int index]
    {
        get { return m_Oldest[Stored(index)]; }
        set
        {
            m_Oldest[Stored(index)] = value;
            ++m_Version;
        }
    }

    int Stored(int index)
    {
        if ((uint)index >= (uint)m_Oldest.Count)
            throw new ArgumentOutOfRangeException("index");
        return m_Oldest.Count - 1 - index;
    }

    // Index 0 is the front (the newest); Count, the back.
    public void Insert(int index, Hashtable table)
    {
        if ((uint)index > (uint)m_Oldest.Count)
            throw new ArgumentOutOfRangeException("index");
        m_Oldest.Insert(m_Oldest.Count - index, table);
        ++m_Version;
    }

    public void RemoveAt(int index)
    {
        m_Oldest.RemoveAt(Stored(index));
        ++m_Version;
    }

    // The first occurrence from the front.
    public bool Remove(Hashtable table)
    {
        int stored = m_Oldest.LastIndexOf(table);
        if (stored < 0)
            return false;
        m_Oldest.RemoveAt(stored);
        ++m_Version;
        return true;
    }

    // The tables are offered to the test from the back; which are removed does not depend on it.
    public int RemoveAll(Predicate<Hashtable> match)
    {
        int removed = m_Oldest.RemoveAll(match);
        if (removed > 0)
            ++m_Version;
        return removed;
    }

    public bool Contains(Hashtable table) { return m_Oldest.Contains(table); }

    public void Clear()
    {
        m_Oldest.Clear();
        ++m_Version;
    }

    public Enumerator GetEnumerator() { return new Enumerator(this); }

    IEnumerator<Hashtable> IEnumerable<Hashtable>.GetEnumerator() { return GetEnumerator(); }

    IEnumerator IEnumerable.GetEnumerator() { return GetEnumerator(); }

    // From the front to the back.
    public struct Enumerator : IEnumerator<Hashtable>
    {
        readonly NewestFirstList m_List;
        readonly int m_Version;
        int m_Stored;
        Hashtable m_Current;

        internal Enumerator(NewestFirstList list)
        {
            m_List = list;
            m_Version = list.m_Version;
            m_Stored = list.m_Oldest.Count;
            m_Current = null;
        }

        public Hashtable Current { get { return m_Current; } }

        object IEnumerator.Current { get { return m_Current; } }

        public bool MoveNext()
        {
            if (m_Version != m_List.m_Version)
                throw new InvalidOperationException("The registry was changed while it was walked.");
            if (m_Stored == 0)
            {
                m_Current = null;
                return false;
            }
            m_Current = m_List.m_Oldest[--m_Stored];
            return true;
        }

        public void Reset()
        {
            if (m_Version != m_List.m_Version)
                throw new InvalidOperationException("The registry was changed while it was walked.");
            m_Stored = m_List.m_Oldest.Count;
            m_Current = null;
        }

        public void Dispose() {}
    }
}
