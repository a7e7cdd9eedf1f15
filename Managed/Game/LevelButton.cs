using TolvuEngine;

// One level's button in the level select: a release over it arms the select with its level.
public class LevelButton : MonoBehaviour
{
    public int chapter = 1;
    public int level = 1;
    public LevelSelect select;

    // Its own box, kept from its wake-up: ten buttons pick every frame.
    Collider m_Box;

    void Awake()
    {
        m_Box = collider;
    }

    void Start()
    {
        GameObject owner = TouchRelease.Find(GameNames.LevelSelectName, this);
        select = owner != null ? owner.GetComponent<LevelSelect>() : null;
    }

    void Update()
    {
        Vector2 position;
        if (TouchRelease.FirstEnded(out position) && select != null && PickTouch.Hit(position, m_Box, 1))
            select.Arm(chapter, level);
    }
}
