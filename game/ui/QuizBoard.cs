using TovakEngine;

// The town's quiz board. Its panel comes with the quiz board.
public class QuizBoard : MonoBehaviour
{
    // Reads the question table of the current language and the level table.
    public static void LoadTable() { }
}
