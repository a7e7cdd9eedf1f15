namespace TolvuEngine
{
    public class YieldInstruction
    {
    }

    public sealed partial class Coroutine : YieldInstruction
    {
    }

    public sealed partial class WaitForSeconds : YieldInstruction
    {
    }

    public sealed class WaitForFixedUpdate : YieldInstruction
    {
    }

    public sealed class WaitForEndOfFrame : YieldInstruction
    {
    }

    public partial class AsyncOperation : YieldInstruction
    {
    }

    public sealed partial class AssetBundleRequest : AsyncOperation
    {
    }
}
