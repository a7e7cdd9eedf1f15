using TolvuEngine;

// The game's scripts come with the game logic; this keeps the script assembly buildable.
public class GameStartup : MonoBehaviour
{
}
