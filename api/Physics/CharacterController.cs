namespace TovakEngine
{
    // A capsule moved by scripts instead of forces; its members arrive with the controller.
    public class CharacterController : Collider
    {
    }
}
