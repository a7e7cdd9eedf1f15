using TolvuEngine;

namespace TolvuGameBench
{
    // The heads-up display of six buttons in button mode, two of them held by the host's two
    // stationary touches, with its gesture reader; and one plain method making the internal
    // calls of its frame step.
    public static class Hud
    {
        static GameObject s_Root;
        static HudOverlay s_Hud;
        static GUITexture[] s_Buttons;
        static Color s_Normal, s_Highlight;
        static int s_Held;

        public static int PlainHeld() { return s_Held; }

        static readonly string[] s_Names = { GameNames.ActionButtonName, GameNames.SecondButtonName,
                                             GameNames.LeftButtonName, GameNames.RightButtonName,
                                             GameNames.UpButtonName, GameNames.DownButtonName };

        // Buttons 0 and 3 are placed under the touches the host made; the others apart.
        public static Object Build()
        {
            Frames.TearDown();
            GameSession.Instance.flags.Set((int)FlagSet.SessionFlag.ButtonControls);
            s_Root = new GameObject(GameNames.HudName);
            for (int i = 0; i < s_Names.Length; ++i)
            {
                GameObject child = new GameObject(s_Names[i]);
                child.transform.parent = s_Root.transform;
                child.transform.localScale = new Vector3(0, 0, 1);
                GUITexture texture = (GUITexture)child.AddComponent(typeof(GUITexture));
                int size = i < 2 ? 64 : 56;
                texture.pixelInset = new Rect(0, 0, size, size);
                texture.color = new Color(0.5f, 0.5f, 0.5f, 0.5f);
            }
            s_Hud = (HudOverlay)s_Root.AddComponent(typeof(HudOverlay));
            TouchGesture gesture = (TouchGesture)s_Root.AddComponent(typeof(TouchGesture));
            float w = Screen.width, h = Screen.height;
            Vector2 first = Input.GetTouch(0).position, second = Input.GetTouch(1).position;
            s_Hud.actionPos = new Vector2((first.x - 8) / w, (first.y - 8) / h);
            s_Hud.rightPos = new Vector2((second.x - 8) / w, (second.y - 8) / h);
            s_Hud.leftPos = new Vector2(0.9f, 0.9f);
            s_Hud.upPos = new Vector2(0.9f, 0.6f);
            s_Hud.downPos = new Vector2(0.9f, 0.3f);
            s_Hud.secondPos = new Vector2(0.6f, 0.9f);
            s_Hud.Layout();
            s_Hud.gesture = gesture;
            s_Highlight = s_Hud.highlightColor;
            s_Normal = Color.white;
            s_Buttons = new GUITexture[6];
            for (int i = 0; i < s_Names.Length; ++i)
                s_Buttons[i] = s_Root.transform.Find(s_Names[i]).GetComponent<GUITexture>();
            return s_Hud;
        }

        // Whether the frame step saw both held buttons; for the host's check.
        public static int HeldBits() { return s_Hud.heldBits; }

        // The display's frame step by hand: for every button and touch, the touch read, the hit
        // test and the colour set.
        public static void Plain()
        {
            int count = Input.touchCount;
            int held = 0;
            for (int i = 0; i < s_Buttons.Length; ++i)
            {
                GUITexture button = s_Buttons[i];
                bool touched = false;
                for (int t = 0; t < count; ++t)
                {
                    Touch touch = Input.GetTouch(t);
                    if (button.HitTest(new Vector3(touch.position.x, touch.position.y, 0f)))
                    {
                        touched = true;
                        button.color = s_Highlight;
                        if (touch.phase == TouchPhase.Stationary || touch.phase == TouchPhase.Moved)
                            held |= 1 << i;
                    }
                    else if (!touched)
                        button.color = s_Normal;
                }
            }
            // With a finger on a button the gesture reader reads no touch.
            s_Held = held;
        }

        public static void TearDown()
        {
            if (s_Root != null)
                Object.DestroyImmediate(s_Root);
            s_Root = null;
            GameSession.Instance.flags.ClearAll();
        }
    }

    // The level select's ten buttons, "1" to "10", in two rows before the main camera the host
    // made, and the first touch ended over "3"; and ten raw picks of the same boxes.
    public static class Picking
    {
        static GameObject s_Root;
        static Collider[] s_Boxes;
        static int s_Hits;

        public static Object[] Build()
        {
            Frames.TearDown();
            s_Root = new GameObject(GameNames.LevelSelectName);
            LevelSelect select = (LevelSelect)s_Root.AddComponent(typeof(LevelSelect));
            Object[] buttons = new Object[10];
            s_Boxes = new Collider[10];
            for (int l = 1; l <= 10; ++l)
            {
                GameObject button = new GameObject(GameNames.LevelButtonPrefix + l);
                button.transform.parent = s_Root.transform;
                button.transform.position = new Vector3(-5 + 2.5f * ((l - 1) % 5), l <= 5 ? 1.5f : -1.0f, 0);
                button.transform.localScale = new Vector3(1.6f, 1.6f, 1);
                s_Boxes[l - 1] = (Collider)button.AddComponent(typeof(BoxCollider));
                LevelButton level = (LevelButton)button.AddComponent(typeof(LevelButton));
                level.level = l;
                level.select = select;
                buttons[l - 1] = level;
            }
            return buttons;
        }

        // The select was armed by the button under the touch.
        public static int Armed() { return s_Root.GetComponent<LevelSelect>().level; }

        // What ten buttons do by hand: the first touch's phase and place, then the main camera's
        // ray through it against each box.
        public static void Plain()
        {
            int hits = 0;
            for (int i = 0; i < s_Boxes.Length; ++i)
            {
                if (Input.touchCount == 0)
                    continue;
                Touch touch = Input.GetTouch(0);
                if (touch.phase != TouchPhase.Ended)
                    continue;
                Ray ray = Camera.main.ScreenPointToRay(new Vector3(touch.position.x, touch.position.y, 0));
                Bounds box = s_Boxes[i].bounds;
                box.extents = box.extents * 1;
                if (box.IntersectRay(ray))
                    ++hits;
            }
            s_Hits = hits;
        }

        public static int PlainHits() { return s_Hits; }

        public static void TearDown()
        {
            if (s_Root != null)
                Object.DestroyImmediate(s_Root);
            s_Root = null;
        }
    }
}
