// One promotion record of the service's list: nine texts, empty until the answer fills them.
public class AdList
{
    public string Field1 = "";
    public string AdId = "";
    public string ImageUrl = "";
    public string RewardKind = "";
    public string Field5 = "";
    public string RewardAmount = "";
    public string Description = "";
    public string LinkUrl = "";
    public string Field9 = "";

    // The field the word names gets the value; false for a word that names none.
    public bool Set(string word, string value)
    {
        string[] words = GameLiterals.AdFieldWords;
        if (word == words[0]) Field1 = value;
        else if (word == words[1]) AdId = value;
        else if (word == words[2]) ImageUrl = value;
        else if (word == words[3]) RewardKind = value;
        else if (word == words[4]) Field5 = value;
        else if (word == words[5]) RewardAmount = value;
        else if (word == words[6]) Description = value;
        else if (word == words[7]) LinkUrl = value;
        else if (word == words[8]) Field9 = value;
        else return false;
        return true;
    }
}

// ok, the number of records and the records (0 and none on failure).
public delegate void AdListCallback(bool ok, int count, AdList[] list);

public delegate void AdStateCallback(bool ok);
