using System.Collections.Generic;

// The ranking service's request and answer texts (the requests themselves run in the script test
// host against its loopback server).
public static class WebRequesterTests
{
    static string Lines(params string[] lines)
    {
        return WebRequester.EncodeText(string.Join("\n", lines));
    }

    [GameTest]
    public static void TextsRoundTripThroughBase64AndBadInputDecodesEmpty()
    {
        Check.Equal("Zm9vIMOk", WebRequester.EncodeText("foo ä"), "UTF-8, then Base64");
        Check.Equal("foo ä", WebRequester.DecodeText("Zm9vIMOk"), "back");
        Check.Equal("", WebRequester.DecodeText(""), "empty");
        Check.Equal("", WebRequester.DecodeText("not base64!"), "not Base64");
        Check.Equal("\uFFFD", WebRequester.DecodeText("/w=="), "a byte that is no UTF-8");
    }

    [GameTest]
    public static void RequestsAreKeyTabValueLinesInTheirOrder()
    {
        string key;
        string upload = WebRequester.RequestText(WebRequester.UploadPairs("dev1", 10, "castle", "Ann", 250), out key);
        Check.Equal("device\tdev1\nsecond\tAnn\nfirst\tcastle\nlanguage\tEnglish\nnumber\t250\n", upload, "upload");
        string download = WebRequester.RequestText(WebRequester.DownloadPairs("dev1", "castle", "Ann", -3, 10), out key);
        Check.Equal("device\tdev1\nsecond\tAnn\nfirst\tcastle\nthird\t-3\nfourth\t10\n", download, "download");
        Check.That(upload.IndexOf('\r') < 0, "no carriage return");
        string german = WebRequester.RequestText(
            WebRequester.UploadPairs("d", (int)TovakEngine.SystemLanguage.German, "c", "n", 1), out key);
        Check.That(german.Contains("language\tGerman\n"), "the language by its name: " + german);
        string odd = WebRequester.RequestText(WebRequester.UploadPairs("d", 99, "c", "n", 1), out key);
        Check.That(odd.Contains("language\t99\n"), "a language outside the enumeration as its number");
        Check.Equal("SerbianCroatian", ((TovakEngine.SystemLanguage)31).ToString(), "value 31");
        foreach (string name in new[] { "Ann\n", "A\tnn", "Ann\r", "Ann\nnumber\t999999" })
        {
            Check.That(WebRequester.RequestText(WebRequester.UploadPairs("d", 10, "c", name, 1), out key) == null,
                       "refused: " + name.Replace("\n", "\\n"));
            Check.Equal(GameLiterals.WebSecondKey, key, "the refused key");
        }
    }

    static int Status(string body, out int index)
    {
        string[] lines = WebRequester.AnswerLines(body);
        index = 0;
        if (!WebRequester.FindMarker(lines, ref index))
            return -100;
        return WebRequester.ScanStatus(lines, ref index);
    }

    [GameTest]
    public static void TheStatusComesFromTheFirstResultLineAfterTheMarker()
    {
        var cases = new[] {
            new { body = Lines("x", "#castle-answer", "result\t0"), status = 0 },
            new { body = Lines("result\t0", "#castle-answer", "other\t1", "result\t 7 "), status = 7 },
            new { body = Lines("#castle-answer", "result\tx", "result\t0"), status = 1 },
            new { body = Lines("#castle-answer", "result"), status = 1 },
            new { body = Lines("#castle-answer"), status = 1 },
            new { body = Lines("result\t0"), status = -100 },
            new { body = WebRequester.EncodeText("#castle-answer\r\nresult\t0\r\n"), status = -100 },
            new { body = "not base64!", status = -100 },
        };
        foreach (var c in cases)
        {
            int index;
            Check.Equal(c.status, Status(c.body, out index), WebRequester.DecodeText(c.body).Replace("\n", "|"));
        }
        int after;
        Status(Lines("#castle-answer", "result\t0", "row"), out after);
        Check.Equal(2, after, "the rows start after the status line");
    }

    [GameTest]
    public static void RowsFillEightColumnsOrFailWhole()
    {
        string[] lines = WebRequester.AnswerLines(Lines("#castle-answer", "result\t0", " 1 \t2\t a \tb\tc\t6\tg\t1.5\textra",
                                                        "", "3\t4\tx\ty\tz\t5\tw\t-2"));
        int count;
        object[] c;
        Check.That(WebRequester.ReadRows(lines, 2, out count, out c), "two rows");
        Check.Equal(2, count, "count");
        Check.Equal("1 3", string.Join(" ", System.Array.ConvertAll((int[])c[0], v => v.ToString())), "column 1");
        Check.Equal("a", ((string[])c[2])[0], "texts trimmed");
        Check.Equal(1.5f, ((float[])c[7])[0], "column 8");
        Check.Equal(-2f, ((float[])c[7])[1], "column 8 of the second row");
        Check.Equal(WebRequester.RankingColumns, c.Length, "eight columns");

        Check.That(WebRequester.ReadRows(new[] { "" }, 0, out count, out c) && count == 0 && ((int[])c[0]).Length == 0 &&
                   ((float[])c[7]).Length == 0, "no rows: empty arrays");
        Check.That(!WebRequester.ReadRows(new[] { "1\t2\t3" }, 0, out count, out c) && c == null, "a short row");
        Check.That(!WebRequester.ReadRows(new[] { "1\t2\ta\tb\tc\tsix\tg\t1", "1\t2\ta\tb\tc\t6\tg\t1" }, 0, out count, out c),
                   "a number that does not parse fails the whole page");
    }
}
