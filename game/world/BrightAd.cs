using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Text;
using TovakEngine;

// The promotion service: asks for a list of ads and reports a click on one. Each request is a
// pair of coroutines started by name, the post and its timeout; whichever ends first reports, so
// every request reports once, to the callback of the latest request of its kind. The answer stops
// the timeouts by name and the timeout the posts, so the others still pending are started again.
public class BrightAd : MonoBehaviour
{
    public const float ListTimeoutSeconds = 10f;
    public const float ReportTimeoutSeconds = 30f;
    const int RecordFields = 9;

    public static string listAddress = GameLiterals.AdListAddress;
    public static string reportAddress = GameLiterals.AdReportAddress;
    public static string sharedKey = GameLiterals.AdSharedKey;

    public AdListCallback listCallback;
    public AdStateCallback reportCallback;

    sealed class Pending
    {
        public bool report;
        public string address;
        public string text;
        public WWW request;
        public bool started;
        public float deadline;
        public bool done;
    }

    readonly List<Pending> m_Lists = new List<Pending>();
    readonly List<Pending> m_Reports = new List<Pending>();

    public bool RequestList(int number, int count, AdListCallback callback)
    {
        if (Application.internetReachability == 0)
            return false;
        listCallback = callback;
        Begin(false, listAddress, ListText(FeatureSwitch.enabled, DeviceProfile.language,
                                           SystemInfo.deviceUniqueIdentifier, number, count));
        return true;
    }

    public bool ReportClick(int number, string adId, AdStateCallback callback)
    {
        if (Application.internetReachability == 0)
            return false;
        reportCallback = callback;
        Begin(true, reportAddress, ReportText(SystemInfo.deviceUniqueIdentifier, adId, number));
        return true;
    }

    public void StopRequests()
    {
        StopAllCoroutines();
        foreach (List<Pending> list in new[] { m_Lists, m_Reports })
        {
            foreach (Pending p in list)
                if (p.request != null)
                    p.request.Dispose();
            list.Clear();
        }
    }

    static string Number(int value)
    {
        return value.ToString(CultureInfo.InvariantCulture);
    }

    static void Line(StringBuilder text, string key, string value)
    {
        text.Append(key).Append('\t').Append(value).Append('\r');
    }

    public static string ListText(bool featureEnabled, int language, string device, int number, int count)
    {
        var text = new StringBuilder();
        Line(text, GameLiterals.AdModeKey, GameLiterals.AdModeValues[featureEnabled ? 0 : 1]);
        Line(text, GameLiterals.AdGameKey, GameLiterals.AdGameValue);
        Line(text, GameLiterals.AdLanguageKey, GameLiterals.AdLanguageValues[language == 1 ? 0 : language == 2 ? 1 : 2]);
        Line(text, GameLiterals.AdDeviceKey, device);
        Line(text, GameLiterals.AdNumberKey, Number(number));
        Line(text, GameLiterals.AdCountKey, Number(count));
        return text.ToString();
    }

    public static string ReportText(string device, string adId, int number)
    {
        var text = new StringBuilder();
        Line(text, GameLiterals.AdDeviceKey, device);
        Line(text, GameLiterals.AdFieldWords[1], adId);
        Line(text, GameLiterals.AdNumberKey, Number(number));
        return text.ToString();
    }

    // The records of a deciphered list answer, in answer order: records at line feeds, fields at
    // carriage returns; a record of fewer than nine fields, or without an id, is dropped.
    public static AdList[] ReadList(string text)
    {
        var ads = new List<AdList>();
        if (string.IsNullOrEmpty(text))
            return ads.ToArray();
        foreach (string record in text.Split('\n'))
        {
            string[] fields = record.Split('\r');
            if (fields.Length < RecordFields)
                continue;
            var ad = new AdList();
            foreach (string field in fields)
            {
                string[] parts = field.Split('\t');
                if (parts.Length == 2)
                    ad.Set(parts[0], parts[1]);
            }
            if (ad.AdId.Length > 0)
                ads.Add(ad);
        }
        return ads.ToArray();
    }

    public static bool IsSuccess(string text)
    {
        return text == GameLiterals.AdSuccessWord;
    }

    void Begin(bool report, string address, string text)
    {
        var p = new Pending();
        p.report = report;
        p.address = address;
        p.text = text;
        p.deadline = Time.time + (report ? ReportTimeoutSeconds : ListTimeoutSeconds);
        (report ? m_Reports : m_Lists).Add(p);
        StartCoroutine(report ? "ReportRequest" : "ListRequest", p);
        StartCoroutine(report ? "ReportTimeout" : "ListTimeout", p);
    }

    IEnumerator ListRequest(object state)
    {
        return Send((Pending)state);
    }

    IEnumerator ReportRequest(object state)
    {
        return Send((Pending)state);
    }

    IEnumerator ListTimeout(object state)
    {
        return Expire((Pending)state);
    }

    IEnumerator ReportTimeout(object state)
    {
        return Expire((Pending)state);
    }

    // Also resumes a post already made (after another request's timeout stopped it).
    IEnumerator Send(Pending p)
    {
        if (!p.started)
        {
            p.started = true;
            if (string.IsNullOrEmpty(p.address))
                Debug.LogWarningObject(GameLiterals.AdNoServiceLine);
            else
            {
                var form = new WWWPostForm();
                form.AddTextField(GameLiterals.AdFieldName, AdTextCodec.Encrypt(sharedKey, p.text));
                p.request = new WWW(p.address, form);
            }
        }
        if (p.request != null)
            yield return p.request;
        else
            yield return null;
        if (p.done)
            yield break;
        Settle(p, p.report ? "ReportTimeout" : "ListTimeout");
        string answer = p.request != null && p.request.error == null
                            ? AdTextCodec.Decrypt(sharedKey, p.request.decodedText)
                            : null;
        if (p.request != null)
            p.request.Dispose();
        if (p.report)
        {
            if (reportCallback != null)
                reportCallback(answer != null && IsSuccess(answer));
            yield break;
        }
        AdList[] ads = answer != null ? ReadList(answer) : new AdList[0];
        if (listCallback == null)
            yield break;
        if (ads.Length > 0)
            listCallback(true, ads.Length, ads);
        else
            listCallback(false, 0, null);
    }

    IEnumerator Expire(Pending p)
    {
        yield return new WaitForSeconds(Mathf.Max(0f, p.deadline - Time.time));
        if (p.done)
            yield break;
        if (p.request != null)
            p.request.Dispose();
        Settle(p, p.report ? "ReportRequest" : "ListRequest");
        if (p.report)
        {
            if (reportCallback != null)
                reportCallback(false);
        }
        else if (listCallback != null)
            listCallback(false, 0, null);
    }

    // Marks the request reported and stops the other half by name, restarting it for the
    // requests of that kind that are still pending.
    void Settle(Pending p, string otherHalf)
    {
        p.done = true;
        List<Pending> list = p.report ? m_Reports : m_Lists;
        list.Remove(p);
        StopCoroutine(otherHalf);
        foreach (Pending other in list.ToArray())
            StartCoroutine(otherHalf, other);
    }
}
