using TolvuEngine;

// Keeps the tries left across level loads.
public class SessionKeeper : MonoBehaviour
{
    public int tries = 3;

    void Awake() { DontDestroyOnLoad(this); }

    public bool LoseTry()
    {
        tries -= 1;
        return tries > 0;
    }

    public void ResetTries() { tries = 3; }
}
