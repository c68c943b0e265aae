using TovakEngine;

// The battle's trap controller. Its settings, pools and bursts come with the traps.
public class BoobyTrap : MonoBehaviour
{
}
