using System;
using System.Collections;
using TovakEngine;

// The time the home state's regeneration counts by. Check trusts the device's clock: nothing in
// the game fetches the server time, and a player who sets the clock ahead regenerates early. The
// server-time fetch is there for a caller that wants it.
public class TimeChecker : MonoBehaviour
{
    // Empty: no service.
    public static string timeAddress = GameLiterals.TimeAddress;
    public static DateTime checkedTime = LocalClock.Now;

    public PurchaseCallback callback;

    public void Check(PurchaseCallback callback)
    {
        this.callback = callback;
        checkedTime = LocalClock.Now;
        callback(true);
    }

    // Not started: the caller starts it. It reports to the callback of the latest Check, if any;
    // an answer that is no date is a failure.
    public IEnumerator FetchServerTime()
    {
        WWW request = null;
        if (string.IsNullOrEmpty(timeAddress))
            Debug.LogWarningObject(GameLiterals.WebNoServiceLine);
        else
            request = new WWW(timeAddress);
        yield return request;
        bool ok = false;
        DateTime parsed;
        if (request != null && request.error == null && ReadTime(request.decodedText, out parsed))
        {
            checkedTime = parsed;
            ok = true;
        }
        if (callback != null)
            callback(ok);
    }

    // The date of a time answer; false for an empty text or one that is no date.
    public static bool ReadTime(string body, out DateTime time)
    {
        time = default(DateTime);
        string text = WebRequester.DecodeText(body ?? "");
        return text.Length > 0 && DateTime.TryParse(text, out time);
    }
}
