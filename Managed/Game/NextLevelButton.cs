using TolvuEngine;

// The level-done scene's button on to the next level.
public class NextLevelButton : MonoBehaviour
{
    public GameObject next;

    void Start()
    {
        next = TouchRelease.Find(GameNames.NextButtonName, this);
    }

    void Update()
    {
        Vector2 position;
        if (TouchRelease.FirstEnded(out position) && TouchRelease.Hits(position, next))
            GameSession.Instance.NextLevel();
    }
}
