using TovakEngine;
using TovakEngine.SocialPlatforms;

// Signs in to the default social platform; where that fails (as on this host) it switches to
// the in-process platform, reports a score and logs the leaderboard it loads back.
public class DemoSocial : MonoBehaviour
{
    const string kBoardID = "Leaderboard01";

    void Start()
    {
        Social.localUser.Authenticate(OnSignIn);
    }

    void OnSignIn(bool success)
    {
        Debug.LogObjectToString("DemoSocial: Game Center sign-in " + success + (success ? "" : "; using the local platform"));
        if (success)
        {
            ReportAndLoad();
            return;
        }
        Social.Active = new LocalPlatform();
        Social.localUser.Authenticate(delegate(bool localSuccess) {
            if (localSuccess)
                ReportAndLoad();
            else
                Debug.LogObjectToString("DemoSocial: local sign-in failed");
        });
    }

    void ReportAndLoad()
    {
        Social.ReportScore(400, kBoardID, delegate(bool reported) {
            ILeaderboard board = Social.CreateLeaderboard();
            board.id = kBoardID;
            board.LoadScores(delegate(bool loaded) { LogBoard(board, loaded); });
        });
    }

    static void LogBoard(ILeaderboard board, bool loaded)
    {
        if (!loaded)
        {
            Debug.LogObjectToString("DemoSocial: " + board.id + " did not load");
            return;
        }
        string line = "DemoSocial: " + board.id + " (" + board.title + "):";
        foreach (IScore score in board.scores)
            line += " " + score.value + "#" + score.rank;
        Debug.LogObjectToString(line);
    }
}
