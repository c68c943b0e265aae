using System;
using System.Collections;
using System.Collections.Generic;
using System.Text;
using TovakEngine;

// The ranking service: uploads the player's entry and downloads a page of ranking rows. Each
// request is a coroutine of this component posting one form field, the Base64 text of key/value
// lines; the answer is a Base64 text of lines with a marker, a status and the rows. The callback
// fields are read when an answer arrives, so the latest call's callback gets it.
public class WebRequester : MonoBehaviour
{
    public const int RankingColumns = 8;

    // Empty: no service (a request then fails one frame later without being made).
    public static string uploadAddress = GameLiterals.UploadAddress;
    public static string rankingAddress = GameLiterals.RankingAddress;

    public ResultCallback uploadCallback;
    public RankingCallback rankingCallback;

    public void Upload(string first, string second, int third, ResultCallback callback)
    {
        uploadCallback = callback;
        StartCoroutine(UploadRoutine(first, second, third));
    }

    public void Download(string first, string second, int third, int fourth, RankingCallback callback)
    {
        rankingCallback = callback;
        StartCoroutine(DownloadRoutine(first, second, third, fourth));
    }

    public void StopRequests()
    {
        StopAllCoroutines();
    }

    public static string EncodeText(string text)
    {
        return Convert.ToBase64String(Encoding.UTF8.GetBytes(text));
    }

    // Invalid UTF-8 becomes replacement characters; text that is no Base64 gives "".
    public static string DecodeText(string text)
    {
        try
        {
            return Encoding.UTF8.GetString(Convert.FromBase64String(text));
        }
        catch (FormatException)
        {
            return "";
        }
    }

    public static string[] UploadLines(string first, string second, int third)
    {
        return UploadPairs(SystemInfo.deviceUniqueIdentifier, Application.systemLanguage, first, second, third);
    }

    public static string[] DownloadLines(string first, string second, int third, int fourth)
    {
        return DownloadPairs(SystemInfo.deviceUniqueIdentifier, first, second, third, fourth);
    }

    // A language outside the enumeration is written as its number.
    public static string[] UploadPairs(string device, int language, string first, string second, int third)
    {
        return new[] {
            GameLiterals.WebDeviceKey, device,
            GameLiterals.WebSecondKey, second,
            GameLiterals.WebFirstKey, first,
            GameLiterals.WebLanguageKey, ((SystemLanguage)language).ToString(),
            GameLiterals.WebNumberKey, Number(third),
        };
    }

    public static string[] DownloadPairs(string device, string first, string second, int third, int fourth)
    {
        return new[] {
            GameLiterals.WebDeviceKey, device,
            GameLiterals.WebSecondKey, second,
            GameLiterals.WebFirstKey, first,
            GameLiterals.WebThirdKey, Number(third),
            GameLiterals.WebFourthKey, Number(fourth),
        };
    }

    static string Number(int value)
    {
        return value.ToString(System.Globalization.CultureInfo.InvariantCulture);
    }

    // The request text of (key, value) pairs, every line ending with a line feed. Null, with the
    // key, when a value holds a tab or a line break: it would split its line or forge another
    // (a name ending in a line break and a number line would replace the score).
    public static string RequestText(string[] pairs, out string refusedKey)
    {
        refusedKey = null;
        var text = new StringBuilder();
        for (int i = 0; i + 1 < pairs.Length; i += 2)
        {
            string value = pairs[i + 1] ?? "";
            if (value.IndexOfAny(new[] { '\t', '\r', '\n' }) >= 0)
            {
                refusedKey = pairs[i];
                return null;
            }
            text.Append(pairs[i]).Append('\t').Append(value).Append('\n');
        }
        return text.ToString();
    }

    // The answer body's lines (split at line feeds only: a carriage return stays in its line).
    public static string[] AnswerLines(string body)
    {
        return DecodeText(body ?? "").Split('\n');
    }

    public static bool FindMarker(string[] lines, ref int index)
    {
        while (index < lines.Length)
            if (lines[index++] == GameLiterals.WebMarker)
                return true;
        return false;
    }

    // The status after the marker: the first line whose first tab-separated part is the result
    // key decides; a value that is no integer leaves the failure status 1. The index moves past it.
    public static int ScanStatus(string[] lines, ref int index)
    {
        int status = 1;
        while (index < lines.Length)
        {
            string[] parts = lines[index++].Split('\t');
            if (parts.Length < 2 || parts[0] != GameLiterals.WebResultKey)
                continue;
            int parsed;
            if (int.TryParse(parts[1], out parsed))
                status = parsed;
            break;
        }
        return status;
    }

    // The ranking page's columns from the rows after the index; false for the whole answer when a
    // row is short or holds a number that does not parse, so no partial page is reported.
    // A failed page reports no rows, whatever rows came before the bad one.
    static bool NoRows(out int count)
    {
        count = 0;
        return false;
    }

    public static bool ReadRows(string[] lines, int index, out int count, out object[] columns)
    {
        var c1 = new List<int>();
        var c2 = new List<int>();
        var c3 = new List<string>();
        var c4 = new List<string>();
        var c5 = new List<string>();
        var c6 = new List<int>();
        var c7 = new List<string>();
        var c8 = new List<float>();
        count = 0;
        columns = null;
        for (; index < lines.Length; ++index)
        {
            if (lines[index].Length == 0)
                continue;
            string[] fields = lines[index].Split('\t');
            if (fields.Length < RankingColumns)
                return NoRows(out count);
            for (int f = 0; f < RankingColumns; ++f)
                fields[f] = fields[f].Trim();
            int v1, v2, v6;
            float v8;
            if (!int.TryParse(fields[0], out v1) || !int.TryParse(fields[1], out v2) ||
                !int.TryParse(fields[5], out v6) || !float.TryParse(fields[7], out v8))
                return NoRows(out count);
            c1.Add(v1);
            c2.Add(v2);
            c3.Add(fields[2]);
            c4.Add(fields[3]);
            c5.Add(fields[4]);
            c6.Add(v6);
            c7.Add(fields[6]);
            c8.Add(v8);
            ++count;
        }
        columns = new object[] { c1.ToArray(), c2.ToArray(), c3.ToArray(), c4.ToArray(), c5.ToArray(), c6.ToArray(),
                                 c7.ToArray(), c8.ToArray() };
        return true;
    }

    // The posted request, or null (after its log line) when it is not to be made.
    public static WWW Post(string address, string[] pairs)
    {
        string refusedKey;
        string text = RequestText(pairs, out refusedKey);
        if (text == null)
        {
            Debug.LogWarningObject(GameLiterals.WebRefusedValueLine + refusedKey);
            return null;
        }
        if (string.IsNullOrEmpty(address))
        {
            Debug.LogWarningObject(GameLiterals.WebNoServiceLine);
            return null;
        }
        var form = new WWWPostForm();
        form.AddTextField(GameLiterals.WebFieldName, EncodeText(text));
        return new WWW(address, form);
    }

    // True (failed) unless the answer text holds the marker and then a status of 0.
    public static bool ReadUploadAnswer(string body)
    {
        string[] lines = AnswerLines(body);
        int index = 0;
        return !FindMarker(lines, ref index) || ScanStatus(lines, ref index) != 0;
    }

    // True with the page's rows when the answer text holds the marker, a status of 0 and rows
    // that all read; else false, with nothing.
    public static bool ReadDownloadAnswer(string body, out int count, out object[] columns)
    {
        count = 0;
        columns = null;
        string[] lines = AnswerLines(body);
        int index = 0;
        if (!FindMarker(lines, ref index) || ScanStatus(lines, ref index) != 0)
            return false;
        return ReadRows(lines, index, out count, out columns);
    }

    IEnumerator UploadRoutine(string first, string second, int third)
    {
        WWW request = Post(uploadAddress, UploadLines(first, second, third));
        yield return request;
        bool failed = request == null || request.error != null || ReadUploadAnswer(request.decodedText);
        if (uploadCallback != null)
            uploadCallback(failed);
    }

    IEnumerator DownloadRoutine(string first, string second, int third, int fourth)
    {
        WWW request = Post(rankingAddress, DownloadLines(first, second, third, fourth));
        yield return request;
        if (rankingCallback == null)
            yield break;
        int count;
        object[] c;
        if (request != null && request.error == null && ReadDownloadAnswer(request.decodedText, out count, out c))
            rankingCallback(false, count, (int[])c[0], (int[])c[1], (string[])c[2], (string[])c[3], (string[])c[4],
                            (int[])c[5], (string[])c[6], (float[])c[7]);
        else
            rankingCallback(true, 0, null, null, null, null, null, null, null, null);
    }
}
