using System.Runtime.CompilerServices;
using TolvuEngine;

namespace TolvuGUIBench
{
    public class EmptyGUI : MonoBehaviour
    {
        void OnGUI()
        {
        }
    }

    public class Target
    {
        public void Empty()
        {
        }
    }

    // 1024 requests per loop; each loop returns a checksum so that nothing is dropped.
    public static class Loops
    {
        const int kCount = 1024;

        [MethodImpl(MethodImplOptions.NoInlining)]
        static int EmptyCall(int value)
        {
            return value;
        }

        // One pass of 1024 control-ID requests, the same every time.
        public static int ControlIDs(object list)
        {
            Event e = new Event();
            e.type = EventType.Repaint;
            GUIUtility.BeginGUI(e, 0, 0, false, (IDList)list);
            int sum = 0;
            for (int i = 0; i < kCount; i++)
                sum += GUIUtility.NextControlID(i, ControlFocusKind.Passive);
            GUIUtility.EndGUI(false, false, (IDList)list);
            return sum;
        }

        // The same pass's bracket with 1024 empty calls in place of the requests.
        public static int EmptyCalls(object list)
        {
            Event e = new Event();
            e.type = EventType.Repaint;
            GUIUtility.BeginGUI(e, 0, 0, false, (IDList)list);
            int sum = 0;
            for (int i = 0; i < kCount; i++)
                sum += EmptyCall(i);
            GUIUtility.EndGUI(false, false, (IDList)list);
            return sum;
        }
    }
}
