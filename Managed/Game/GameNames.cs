// The names the game's scripts look up at run time: scenes, objects, tags, input buttons,
// clips, labels and the keeper's class. Every script and every scene source uses these
// strings, and the content tests check each scene against them.
public static class GameNames
{
    // Scenes.
    public const string MenuScene = "Menu";
    public const string LevelDoneScene = "LevelDone";
    public const string GameOverScene = "GameOver";
    public const string UnnumberedScene = "Practice";
    public const string LevelSelectScene = "LevelSelect";
    // Also the name of the object that carries the option switcher in that scene.
    public const string OptionsScene = "Options";

    // Objects of a level.
    public const string ActorName = "Actor";
    public const string ActorMarkerName = "ActorMarker";
    public const string HudName = "Hud";
    public const string PauseButtonName = "PauseButton";
    public const string ControllerName = "Controller";
    public const string CameraRigName = "CameraRig";
    public const string DestinationName = "Destination";
    public const string WeightName = "Weight";
    public const string PivotHandleName = "PivotHandle";
    public const string PlankName = "Plank";
    public const string ReleaseTriggerName = "ReleaseTrigger";
    // The rope grip, and the actor's hand child.
    public const string GripName = "Grip";
    // Children: a goal's next lever place, a bounce pad's solid surface.
    public const string NextMarkerName = "NextMarker";
    public const string PadSurfaceName = "PadSurface";

    // Tags.
    public const string CoordinatorTag = "Coordinator";

    // Virtual buttons of the input settings.
    public const string BackButton = "BackButton";
    public const string ResetButton = "ResetButton";

    // The keeper of the tries, added by its class name.
    public const string KeeperClassName = "SessionKeeper";

    // The heads-up display's six buttons, children of HudName, by index 0 to 5.
    public const string ActionButtonName = "ActionButton";
    public const string SecondButtonName = "SecondButton";
    public const string LeftButtonName = "LeftButton";
    public const string RightButtonName = "RightButton";
    public const string UpButtonName = "UpButton";
    public const string DownButtonName = "DownButton";

    // The buttons of the menus, the result scenes and the pause menu.
    public const string RetryButtonName = "Retry";
    public const string MenuButtonName = "MenuButton";
    public const string NextButtonName = "Next";
    public const string LevelSelectName = "LevelSelect";
    // Followed by the level number: "1" to "10".
    public const string LevelButtonPrefix = "";
    public const string HighlightChildName = "Highlight";
    public const string PressAnimationName = "Press";
    public const string QuitItemName = "Quit";
    public const string PlayItemName = "Play";
    public const string UnnumberedItemName = "Practice";
    public const string OptionsItemName = "Options";
    public const string MenuItemName = "Menu";
    public const string PauseRetryName = "PauseRetry";
    public const string ResumeName = "Resume";
    public const string PauseOptionsName = "PauseOptions";
    public const string PauseQuitName = "PauseQuit";

    // A bounce pad's clip.
    public const string PadAnimationName = "Bounce";

    // Captions.
    public const string ChapterLabel = "Chapter ";
    public const string LevelLabel = " Level ";
    public const string UnnumberedLabel = "Practice";
    // Follows the number of tries left; short enough to end before the level's caption.
    public const string TriesLabel = " tries";
}
