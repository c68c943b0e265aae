namespace TovakEngine
{
    // Connects a rigid body to another.
    public class Joint : Component
    {
    }
}
