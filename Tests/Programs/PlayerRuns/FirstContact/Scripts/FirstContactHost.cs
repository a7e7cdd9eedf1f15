using TolvuEngine;

// The first level of a run that reaches the trigger's level by a level load, or by an additive
// one that keeps this level beside it.
public class FirstContactHost : MonoBehaviour
{
    public bool additive;

    void Start()
    {
        if (additive)
            Application.LoadLevelAdditive(1);
        else
            Application.LoadLevel(1);
    }
}
