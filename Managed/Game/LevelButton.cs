using TolvuEngine;

// One level's button in the level select: a release over it arms the select with its level.
public class LevelButton : MonoBehaviour
{
    public int chapter = 1;
    public int level = 1;
    public LevelSelect select;

    void Start()
    {
        GameObject owner = TouchRelease.Find(GameNames.LevelSelectName, this);
        select = owner != null ? owner.GetComponent<LevelSelect>() : null;
    }

    void Update()
    {
        Vector2 position;
        if (select != null && TouchRelease.FirstEnded(out position) && TouchRelease.Hits(position, gameObject))
            select.Arm(chapter, level);
    }
}
