using System;

namespace TolvuEngine
{
    // One ICMP echo to an address, measured on the ping thread; poll isDone, then read time.
    public sealed partial class Ping
    {
        internal IntPtr m_Ptr;

        ~Ping() { DestroyPing(); }
    }
}
