using TolvuEngine;

// The level select: numbers its level buttons at start; a tapped button arms it, and 1.25 s
// after the last tap the armed level loads, once.
public class LevelSelect : MonoBehaviour
{
    public const float ArmDelay = 1.25f;

    public int chapter;
    public int level;
    public float delay;

    void Start()
    {
        delay = 0;
        GameSession game = GameSession.Instance;
        for (int c = 1; c <= game.chapterCount; ++c)
            for (int l = 1; l <= game.levelsPerChapter; ++l)
            {
                GameObject found = TouchRelease.Find(GameNames.LevelButtonPrefix + l, this);
                LevelButton button = found != null ? found.GetComponent<LevelButton>() : null;
                if (button == null)
                    continue;
                button.chapter = c;
                button.level = l;
            }
    }

    public void Arm(int armedChapter, int armedLevel)
    {
        chapter = armedChapter;
        level = armedLevel;
        delay = ArmDelay;
    }

    void Update()
    {
        if (delay <= 0)
            return;
        delay -= Time.deltaTime;
        if (delay <= 0)
            GameSession.Instance.LoadLevel(level, chapter);
    }
}
