using TolvuEngine;

namespace TolvuScriptBench
{
    public class Target
    {
        public void Empty()
        {
        }
    }

    public class EmptyUpdate : MonoBehaviour
    {
        void Update()
        {
        }
    }

    public class Yielder : MonoBehaviour
    {
        System.Collections.IEnumerator Start()
        {
            while (true)
                yield return null;
        }
    }
}
