using TolvuEngine;

// The result scenes' two buttons: retry restarts the level, menu returns to the menu.
public class RetryMenuButtons : MonoBehaviour
{
    public GameObject retry;
    public GameObject menu;

    void Start()
    {
        retry = TouchRelease.Find(GameNames.RetryButtonName, this);
        menu = TouchRelease.Find(GameNames.MenuButtonName, this);
    }

    void Update()
    {
        Vector2 position;
        if (!TouchRelease.FirstEnded(out position))
            return;
        if (TouchRelease.Hits(position, retry))
            GameSession.Instance.RestartLevel();
        else if (TouchRelease.Hits(position, menu))
            GameSession.Instance.ReturnToMenu();
    }
}
