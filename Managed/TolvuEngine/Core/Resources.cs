namespace TolvuEngine
{
    public sealed partial class Resources
    {
        public static Object Load(string path)
        {
            return Load(path, typeof(Object));
        }

        public static Object[] LoadAll(string path)
        {
            return LoadAll(path, typeof(Object));
        }
    }

    // Made by the engine with its native operation attached; a coroutine may yield it.
    public partial class AsyncOperation
    {
#pragma warning disable 0169, 0649
        internal System.IntPtr m_Ptr;
#pragma warning restore 0169, 0649

        public AsyncOperation()
        {
        }

        ~AsyncOperation()
        {
            InternalDestroy();
        }
    }

    public sealed partial class AssetBundleRequest
    {
#pragma warning disable 0169, 0649
        internal AssetBundle m_AssetBundle;
        internal string m_Path;
        internal System.Type m_Type;
#pragma warning restore 0169, 0649

        public AssetBundleRequest()
        {
        }

        // Loads the entry at once when the operation has not finished yet.
        public Object asset
        {
            get { return m_AssetBundle.Load(m_Path, m_Type); }
        }
    }

    public sealed partial class AssetBundle : Object
    {
        public AssetBundle()
        {
        }

        public Object Load(string name)
        {
            return Load(name, typeof(Object));
        }

        public Object[] LoadAll()
        {
            return LoadAll(typeof(Object));
        }
    }
}
