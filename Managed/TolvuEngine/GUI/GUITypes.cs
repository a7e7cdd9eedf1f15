using System;

namespace TolvuEngine
{
    public sealed partial class Event
    {
    }

    public sealed partial class GUIStyle
    {
    }

    public partial class GUIUtility
    {
        static int s_KeyboardControl;

        internal static int Internal_GetKeyboardControl()
        {
            return s_KeyboardControl;
        }

        internal static void Internal_SetKeyboardControl(int control)
        {
            s_KeyboardControl = control;
        }
    }

    // The control IDs of one GUI owner, bound to its native list.
    internal sealed partial class IDList
    {
        internal IntPtr m_Ptr;

        internal IDList(IntPtr nativeList)
        {
            m_Ptr = nativeList;
        }
    }
}
