using System.IO;
using TolvuEngine;

// Follows the game's menu scenes. In the first scene, a file "MenuScene.txt" beside the data
// names the scene to go to; that probe survives the loads, says each scene it arrives in and,
// after every frame of the menu, the play item's scale, face and highlight colours and whether
// its press clip plays. A probe of any later scene only says the scene it started in.
public class MenuProbe : MonoBehaviour
{
    static int PlayerFrame
    {
        get { return Time.frameCount - 1; }
    }

    static string Format(Vector3 v)
    {
        return v.x.ToString("F3") + " " + v.y.ToString("F3") + " " + v.z.ToString("F3");
    }

    static string Format(Color c)
    {
        return c.r.ToString("F2") + " " + c.g.ToString("F2") + " " + c.b.ToString("F2") + " " + c.a.ToString("F2");
    }

    void Start()
    {
        if (Application.loadedLevel != 0)
        {
            Debug.Log("MenuProbe " + PlayerFrame + ": scene " + Application.loadedLevelName);
            return;
        }
        DontDestroyOnLoad(gameObject);
        string path = Path.Combine(Path.Combine(Application.dataPath, ".."), "MenuScene.txt");
        Application.LoadLevel(File.Exists(path) ? File.ReadAllText(path).Trim() : GameNames.MenuScene);
    }

    void OnLevelWasLoaded(int index)
    {
        Debug.Log("MenuProbe " + PlayerFrame + ": scene " + Application.loadedLevelName);
    }

    void LateUpdate()
    {
        GameObject play = GameObject.Find(GameNames.PlayItemName);
        if (play == null)
            return;
        Transform highlight = play.transform.Find(GameNames.HighlightChildName);
        Debug.Log("MenuProbe " + PlayerFrame + ": play scale " + Format(play.transform.localScale) + " face " +
                  Format(play.renderer.material.color) + " highlight " + Format(highlight.renderer.material.color) +
                  " press " + play.animation.IsPlaying(GameNames.PressAnimationName));
    }

    void OnApplicationQuit()
    {
        Debug.Log("MenuProbe " + PlayerFrame + ": quits");
    }
}
