namespace TolvuEngine
{
    // One cache of the download cache folder.
    public struct CacheIndex
    {
        public string name;
        public int bytesUsed;
        public int expires;
    }

    public sealed partial class Caching
    {
        public Caching()
        {
        }
    }
}
