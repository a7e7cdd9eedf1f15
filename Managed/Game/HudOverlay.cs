using TolvuEngine;

// The heads-up display on HudName: up to six on-screen buttons, laid out from the screen size
// for the control mode, highlighted under a finger, and turned each frame into three bit sets
// (held, pressed, released) that every other script reads in its late update. It steps the
// gesture reader after its own step.
public class HudOverlay : MonoBehaviour
{
    public const int ActionButton = 0;
    public const int SecondButton = 1;
    public const int LeftButton = 2;
    public const int RightButton = 3;
    public const int UpButton = 4;
    public const int DownButton = 5;

    public Color highlightColor = new Color(1f, 0.85f, 0.3f, 1f);
    public Vector2 leftPos, rightPos, upPos, downPos, actionPos, secondPos;
    public Vector2 actionTouchPos, secondTouchPos;

    public int heldBits;
    public int pressedBits;
    public int releasedBits;
    public bool anyTouched;
    public TouchGesture gesture;
    public int buttonCount = 6;

    GUITexture[] buttons = new GUITexture[0];
    bool[] touched = new bool[0];
    Color normalColor = Color.white;
    static readonly string[] s_Arrows = { GameNames.LeftButtonName, GameNames.RightButtonName,
                                          GameNames.UpButtonName, GameNames.DownButtonName };

    void Start()
    {
        Layout();
        if (buttons.Length > 0 && buttons[ActionButton] != null)
            normalColor = buttons[ActionButton].color;
        heldBits = pressedBits = releasedBits = 0;
        if (gesture == null)
            gesture = GetComponent<TouchGesture>();
    }

    // The child's screen texture, or none (said once, then skipped).
    GUITexture Child(string childName)
    {
        Transform child = transform.Find(childName);
        GUITexture texture = child != null ? child.GetComponent<GUITexture>() : null;
        if (texture == null)
            Debug.Log("HudOverlay: no button \"" + childName + "\" under " + gameObject.name);
        return texture;
    }

    static void Place(GUITexture button, Vector2 fraction, Vector2 size)
    {
        if (button != null)
            button.pixelInset = new Rect(Screen.width * fraction.x, Screen.height * fraction.y, size.x, size.y);
    }

    static Vector2 SizeOf(GUITexture button)
    {
        if (button == null)
            return Vector2.zero;
        Rect inset = button.pixelInset;
        return new Vector2(inset.width, inset.height);
    }

    // Lays the buttons out for the control mode: all six in button mode, the first two in touch
    // mode, where the arrows' screen textures are destroyed.
    public void Layout()
    {
        LayOut();
        // A button gone with the new mode keeps none of its bits, so a held arrow does not
        // go on climbing or steering once touch mode has removed it.
        int kept = (1 << buttonCount) - 1;
        heldBits &= kept;
        pressedBits &= kept;
        releasedBits &= kept;
    }

    void LayOut()
    {
        Debug.Log("HudOverlay: screen width " + Screen.width);
        Debug.Log("HudOverlay: screen height " + Screen.height);
        GUITexture action = Child(GameNames.ActionButtonName);
        GUITexture second = Child(GameNames.SecondButtonName);
        Vector2 size0 = SizeOf(action);
        if (GameSession.Instance.ButtonControls)
        {
            Debug.Log("HudOverlay: button controls");
            buttonCount = 6;
            buttons = new GUITexture[6];
            touched = new bool[6];
            for (int i = 0; i < s_Arrows.Length; ++i)
                buttons[LeftButton + i] = Child(s_Arrows[i]);
            buttons[ActionButton] = action;
            buttons[SecondButton] = second;
            Vector2 size2 = SizeOf(buttons[LeftButton]);
            Place(buttons[LeftButton], leftPos, size2);
            Place(buttons[RightButton], rightPos, size2);
            Place(buttons[UpButton], upPos, size2);
            Place(buttons[DownButton], downPos, size2);
            Place(action, actionPos, size0);
            Place(second, secondPos, size0);
            return;
        }
        Debug.Log("HudOverlay: touch controls");
        foreach (string arrow in s_Arrows)
        {
            Transform child = transform.Find(arrow);
            GUITexture texture = child != null ? child.GetComponent<GUITexture>() : null;
            if (texture != null)
                DestroyImmediate(texture);
        }
        buttonCount = 2;
        buttons = new GUITexture[2];
        touched = new bool[2];
        buttons[ActionButton] = action;
        buttons[SecondButton] = second;
        Place(action, actionTouchPos, size0);
        Place(second, secondTouchPos, size0);
    }

    void Update()
    {
        GameSession game = GameSession.Instance;
        LevelController controller = game.controller;
        PuzzleCoordinator coordinator = controller != null ? controller.coordinator : null;
        if (controller == null || !controller.halted)
            Step(Blocked(coordinator));
        if (gesture != null)
            gesture.Step(this, controller, coordinator, Time.deltaTime);
    }

    // No button reacts during a drag, a pinch or a drag of the lever.
    bool Blocked(PuzzleCoordinator coordinator)
    {
        if (gesture != null && (gesture.pinchDelta != 0f || gesture.dragDelta.x != 0f || gesture.dragDelta.y != 0f))
            return true;
        if (coordinator == null)
            return false;
        DragHandle weight = coordinator.weightHandle;
        if (weight != null && weight.IsDragging())
            return true;
        HingeDragHandle pivot = coordinator.pivot;
        return pivot != null && pivot.IsDragging();
    }

    // The frame's bits from the frame's touches.
    public void Step(bool blocked)
    {
        releasedBits = 0;
        anyTouched = false;
        for (int i = 0; i < touched.Length; ++i)
            touched[i] = false;
        BitHelper bits = BitHelper.Instance;
        int count = Input.touchCount;
        for (int i = 0; i < buttonCount && i < buttons.Length; ++i)
        {
            GUITexture button = buttons[i];
            if (button == null)
                continue;
            for (int t = 0; t < count; ++t)
            {
                Touch touch = Input.GetTouch(t);
                if (!blocked && button.HitTest(new Vector3(touch.position.x, touch.position.y, 0f)))
                {
                    anyTouched = true;
                    touched[i] = true;
                    button.color = highlightColor;
                    switch (touch.phase)
                    {
                    case TouchPhase.Moved:
                    case TouchPhase.Stationary:
                        bits.Set(ref heldBits, i);
                        bits.Clear(ref releasedBits, i);
                        bits.Clear(ref pressedBits, i);
                        break;
                    case TouchPhase.Began:
                        bits.Set(ref pressedBits, i);
                        break;
                    case TouchPhase.Ended:
                        button.color = normalColor;
                        bits.Set(ref releasedBits, i);
                        bits.Clear(ref heldBits, i);
                        bits.Clear(ref pressedBits, i);
                        break;
                    }
                }
                else if (!touched[i])
                    Clear(button, i);
            }
            if (count == 0)
                Clear(button, i);
        }
    }

    void Clear(GUITexture button, int i)
    {
        button.color = normalColor;
        BitHelper bits = BitHelper.Instance;
        bits.Clear(ref heldBits, i);
        bits.Clear(ref pressedBits, i);
        bits.Clear(ref releasedBits, i);
    }

    public bool IsHeld(int k) { return BitHelper.Instance.IsSet(heldBits, k); }
    public bool WasPressed(int k) { return BitHelper.Instance.IsSet(pressedBits, k); }
    public bool WasReleased(int k) { return BitHelper.Instance.IsSet(releasedBits, k); }
    public bool AnyTouched() { return anyTouched; }
}
