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
}
