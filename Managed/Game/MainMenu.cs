using TolvuEngine;

// One item of the main menu: a release of touch 0 over its collider grows it, shows it
// pressed (its face in the normal colour, its highlight child in the pressed one), plays the
// press clip and then does what its object's name says.
public class MainMenu : MonoBehaviour
{
    public Vector3 pressedGrowth = new Vector3(0.1f, 0.05f, 0.025f);
    public Color normalColor = Color.white;
    public Color pressedColor = Color.red;
    public bool growOnPress = true;
    public GameObject pressAnimationTarget;

    Renderer highlight;
    // The materials this item made its own by colouring them; they go with it, or a press
    // that loads a scene would leave its copy behind until an unload of unused assets.
    Material highlightMaterial;
    Material faceMaterial;

    void Start()
    {
        // The menu stays in the game's landscape while a keyboard is up.
        iPhoneKeyboard.autorotateToPortrait = false;
        iPhoneKeyboard.autorotateToPortraitUpsideDown = false;
        iPhoneKeyboard.autorotateToLandscapeLeft = false;
        iPhoneKeyboard.autorotateToLandscapeRight = false;
        Transform child = transform.Find(GameNames.HighlightChildName);
        highlight = child != null ? child.renderer : null;
        if (highlight == null)
            Debug.Log("The menu item " + name + " has no child \"" + GameNames.HighlightChildName +
                      "\" with a renderer and shows no highlight");
        else
            Colour(highlight, ref highlightMaterial, normalColor);
    }

    void Colour(Renderer target, ref Material own, Color color)
    {
        if (own == null)
            own = target.material;
        own.color = color;
    }

    void OnDestroy()
    {
        if (faceMaterial != null)
            Destroy(faceMaterial);
        if (highlightMaterial != null)
            Destroy(highlightMaterial);
    }

    void Update()
    {
        Vector2 position;
        if (TouchRelease.FirstEnded(out position) && TouchRelease.Hits(position, gameObject))
            Press();
    }

    void Press()
    {
        Renderer face = renderer;
        if (growOnPress && face != null)
            face.transform.localScale += pressedGrowth;
        if (face != null)
            Colour(face, ref faceMaterial, normalColor);
        if (highlight != null)
            Colour(highlight, ref highlightMaterial, pressedColor);
        if (pressAnimationTarget != null)
        {
            Animation clips = pressAnimationTarget.animation;
            if (clips != null)
                clips.Play(GameNames.PressAnimationName);
        }
        Act();
    }

    void Act()
    {
        string item = name;
        if (item == GameNames.QuitItemName)
            Application.Quit();
        else if (item == GameNames.PlayItemName)
            Application.LoadLevel(GameNames.LevelSelectScene);
        else if (item == GameNames.UnnumberedItemName)
            GameSession.Instance.OpenUnnumberedScene();
        else if (item == GameNames.OptionsItemName)
            Application.LoadLevel(GameNames.OptionsScene);
        else if (item == GameNames.MenuItemName)
            GameSession.Instance.ReturnToMenu();
    }
}
