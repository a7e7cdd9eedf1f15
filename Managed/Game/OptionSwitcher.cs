using TolvuEngine;

// Toggles the game's option bits; the control-mode bit lays a live heads-up display out again.
public class OptionSwitcher : MonoBehaviour
{
    public void Toggle(int bit)
    {
        GameSession game = GameSession.Instance;
        game.flags.Toggle(bit);
        if ((bit & 31) == (int)FlagSet.SessionFlag.ButtonControls && game.hud != null)
            game.hud.Layout();
    }
}
