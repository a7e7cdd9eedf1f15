using System.Collections;
using TolvuEngine;

namespace TolvuWebTests
{
    // Coroutines that wait on a web request and on the on-screen keyboard, noting each step.
    public class WebWaiter : MonoBehaviour
    {
        public static string log = "";
        public WWW request;
        public iPhoneKeyboard keyboard;

        public IEnumerator WaitForRequest(string url)
        {
            request = new WWW(url);
            log += "started;";
            yield return request;
            log += "resumed:" + request.isDone + ":" + request.error + ":" + request.text + ";";
        }

        public IEnumerator WaitForKeyboard(string text)
        {
            keyboard = iPhoneKeyboard.Open(text);
            log += "opened;";
            yield return keyboard;
            log += "closed:" + keyboard.active + ";";
        }

        public static string TakeLog()
        {
            string taken = log;
            log = "";
            return taken;
        }
    }
}
