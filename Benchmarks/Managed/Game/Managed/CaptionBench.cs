using System.Reflection;
using TolvuEngine;
using TolvuGameTests;

namespace TolvuGameBench
{
    // The floor of the caption: one constant label where the controller draws its caption.
    public class ConstantLabel : MonoBehaviour
    {
        void OnGUI()
        {
            GUI.Label(LevelController.CaptionRect, "Chapter 1 Level 3");
        }
    }

    // A live level controller (every object its start looks up is there) of chapter 1, level 3,
    // beside a behaviour drawing one constant label.
    public static class Caption
    {
        static LeverScene s_Scene;
        static GameObject s_Destination, s_Rig, s_PauseButton, s_Label;

        // The controller and the label behaviour.
        public static Object[] Build()
        {
            Frames.TearDown();
            s_Scene = new LeverScene(false, 0);
            s_Destination = new GameObject(GameNames.DestinationName);
            s_Destination.transform.position = new Vector3(6, 1, 0);
            s_Rig = new GameObject(GameNames.CameraRigName);
            s_Rig.AddComponent(typeof(FollowCamera));
            s_PauseButton = new GameObject(GameNames.PauseButtonName);
            s_PauseButton.AddComponent(typeof(GUITexture));
            s_Label = new GameObject("ConstantLabel");
            ConstantLabel label = (ConstantLabel)s_Label.AddComponent(typeof(ConstantLabel));
            GameSession game = GameSession.Instance;
            game.chapter = 1;
            game.level = 3;
            // The keeper the level made before; the countdown over, as in a level's set-up.
            s_Scene.controller.startDelay = 0f;
            return new Object[] {s_Scene.controller, label};
        }

        // After the controller's start: not inert, and drawing the caption of level 3.
        public static bool Live()
        {
            FieldInfo inert = typeof(LevelController).GetField("inert", BindingFlags.NonPublic | BindingFlags.Instance);
            return inert != null && !(bool)inert.GetValue(s_Scene.controller) &&
                   s_Scene.controller.Caption() == "Chapter 1 Level 3";
        }

        public static void TearDown()
        {
            Object.DestroyImmediate(s_Label);
            Object.DestroyImmediate(s_PauseButton);
            Object.DestroyImmediate(s_Rig);
            Object.DestroyImmediate(s_Destination);
            s_Scene.Dispose();
            s_Scene = null;
        }
    }
}
