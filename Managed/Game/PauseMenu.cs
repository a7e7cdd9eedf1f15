using TolvuEngine;

// The pause menu a halt brings up: placed 15 units before the main camera, deaf to touches for
// its first 2.5 s, then on touch 0's release: retry, resume (the level runs on and the menu
// goes), menu, options or quit.
public class PauseMenu : MonoBehaviour
{
    public const float Distance = 15;

    public GameObject retry;
    public GameObject resume;
    public GameObject menu;
    public GameObject options;
    public GameObject quit;
    public float inputDelay;

    void Start()
    {
        retry = Item(GameNames.PauseRetryName);
        resume = Item(GameNames.ResumeName);
        menu = Item(GameNames.MenuButtonName);
        options = Item(GameNames.PauseOptionsName);
        quit = Item(GameNames.PauseQuitName);
        Camera main = Camera.main;
        if (main != null)
        {
            // Facing the camera, so that its items keep their places on the screen however
            // the camera is turned.
            Transform view = main.transform;
            transform.position = view.position + view.forward * Distance;
            transform.rotation = view.rotation;
        }
        Debug.Log("PauseMenu: the level is paused");
        inputDelay = 2.5f;
    }

    GameObject Item(string itemName)
    {
        GameObject found = GameObject.Find(itemName);
        if (found == null)
            Debug.Log("PauseMenu: no item \"" + itemName + "\"");
        return found;
    }

    void Update()
    {
        if (inputDelay > 0)
        {
            inputDelay -= Time.deltaTime;
            return;
        }
        Vector2 position;
        if (!TouchRelease.FirstEnded(out position))
            return;
        GameSession game = GameSession.Instance;
        if (TouchRelease.Hits(position, retry))
            game.RestartLevel();
        else if (TouchRelease.Hits(position, resume))
        {
            if (game.controller != null)
                game.controller.halted = false;
            DestroyImmediate(gameObject);
        }
        else if (TouchRelease.Hits(position, menu))
            game.ReturnToMenu();
        else if (TouchRelease.Hits(position, options))
            Application.LoadLevel(GameNames.OptionsScene);
        else if (TouchRelease.Hits(position, quit))
            Application.Quit();
    }
}
