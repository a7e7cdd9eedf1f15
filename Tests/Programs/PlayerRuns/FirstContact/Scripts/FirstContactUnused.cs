using TolvuEngine;

// A script of the level that no object carries: a handler looks it up on the trigger.
public class FirstContactUnused : MonoBehaviour
{
}
