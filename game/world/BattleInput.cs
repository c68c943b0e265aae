using TovakEngine;

// Touch input of the town view and of battles. Its handling comes with the battle input.
public class BattleInput : MonoBehaviour
{
}
