using System;

namespace TolvuEngine
{
    // The engine's copy of the input event an Event stands for, during the GUI call that made it.
    public sealed partial class Event
    {
#pragma warning disable 0169, 0649
        internal IntPtr m_Ptr;
#pragma warning restore 0169, 0649
    }
}
