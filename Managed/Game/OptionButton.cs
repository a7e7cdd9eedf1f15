using TolvuEngine;

// An option of the options scene: a release over it toggles its bit.
public class OptionButton : MonoBehaviour
{
    public int flagIndex;

    void Update()
    {
        Vector2 position;
        if (!TouchRelease.FirstEnded(out position) || !TouchRelease.Hits(position, gameObject))
            return;
        GameObject owner = TouchRelease.Find(GameNames.OptionsScene, this);
        OptionSwitcher switcher = owner != null ? owner.GetComponent<OptionSwitcher>() : null;
        if (switcher != null)
            switcher.Toggle(flagIndex);
    }
}
