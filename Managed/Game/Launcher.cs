using TolvuEngine;

// A launcher: armed by anything inside it, it captures the actor and pushes it.
public class Launcher : MonoBehaviour
{
    public bool armed;
    public float strength;
}
