using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using TovakEngine;

// What the three promotion views share: opening under the overlay lock, showing an ad's texts,
// its picture download and the reward of a confirmed click. Server texts are outside input: only
// absolute http and https addresses are downloaded or opened, only PNG or JPEG bytes are shown,
// and a reward that is no integer from 0 to the cap credits nothing.
public static class AdViewSupport
{
    static readonly byte[] PngSignature = { 0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A };
    static readonly byte[] JpegSignature = { 0xFF, 0xD8, 0xFF };

    public static Dictionary<string, int> Keywords(ref Dictionary<string, int> map)
    {
        if (map == null)
        {
            map = new Dictionary<string, int>();
            for (int i = 0; i < GameLiterals.AdRewardKeywords.Length; ++i)
                map[GameLiterals.AdRewardKeywords[i]] = i;
        }
        return map;
    }

    public static void Open(MonoBehaviour view, Camera camera, AuiButton[] buttons, AuiButtonCallback[] callbacks)
    {
        AuiButton.messageLock = true;
        view.gameObject.SetActiveRecursively(true);
        for (int i = 0; i < buttons.Length; ++i)
        {
            if (buttons[i] == null)
                continue;
            buttons[i].camera = camera;
            buttons[i].passMessageLock = true;
            buttons[i].enabled = true;
            buttons[i].onClick = callbacks[i];
        }
        SceneBase.RefreshTextFonts(view.transform);
    }

    public static void ShowAd(AdList ad, TextMesh description, GameObject picture, SpriteView icon, TextMesh reward,
                              Dictionary<string, int> keywords)
    {
        if (description != null)
        {
            description.text = ad.Description.Replace(GameLiterals.TextEscape, GameLiterals.TextEscapeReplacement);
            description.gameObject.active = true;
        }
        if (reward != null)
            reward.text = ad.RewardAmount;
        int kind;
        if (icon != null && keywords.TryGetValue(ad.RewardKind, out kind))
            icon.Refresh(kind);
        if (picture != null)
            picture.active = false;
    }

    public static bool IsWebAddress(string address)
    {
        Uri uri;
        if (string.IsNullOrEmpty(address) || !Uri.TryCreate(address, UriKind.Absolute, out uri))
            return false;
        return uri.Scheme == Uri.UriSchemeHttp || uri.Scheme == Uri.UriSchemeHttps;
    }

    static bool StartsWith(byte[] bytes, byte[] signature)
    {
        if (bytes == null || bytes.Length < signature.Length)
            return false;
        for (int i = 0; i < signature.Length; ++i)
            if (bytes[i] != signature[i])
                return false;
        return true;
    }

    public static bool IsImage(byte[] bytes)
    {
        return StartsWith(bytes, PngSignature) || StartsWith(bytes, JpegSignature);
    }

    // A failed picture leaves the description shown.
    public static IEnumerator Picture(AdList ad, GameObject picture, TextMesh description)
    {
        if (string.IsNullOrEmpty(ad.ImageUrl))
            yield break;
        if (!IsWebAddress(ad.ImageUrl))
        {
            Debug.LogWarningObject(GameLiterals.AdRefusedAddressLine + ad.ImageUrl);
            yield break;
        }
        var download = new WWW(ad.ImageUrl);
        yield return download;
        if (download.error == null && IsImage(download.bytes) && picture != null)
        {
            Texture2D texture = download.readableTexture;
            if (texture != null)
            {
                picture.renderer.material.mainTexture = texture;
                picture.active = true;
                if (description != null)
                    description.gameObject.active = false;
            }
        }
        download.Dispose();
    }

    // The reward of a confirmed click, then its store link.
    public static void Credit(AdList ad, Dictionary<string, int> keywords)
    {
        int kind;
        if (keywords.TryGetValue(ad.RewardKind, out kind))
        {
            int amount;
            if (!int.TryParse(ad.RewardAmount, NumberStyles.Integer, CultureInfo.InvariantCulture, out amount) ||
                amount < 0 || amount > GameLiterals.AdRewardCap)
                Debug.LogWarningObject(GameLiterals.AdBadRewardLine + ad.RewardAmount);
            else if (kind == 0)
                GameData.Home.currencyA = Add(GameData.Home.currencyA, amount);
            else if (kind == 1)
                GameData.Home.currencyB = Add(GameData.Home.currencyB, amount);
            else
                GameData.Home.energy = Add(GameData.Home.energy, amount);
        }
        if (IsWebAddress(ad.LinkUrl))
            Application.OpenURL(ad.LinkUrl);
        else
            Debug.LogWarningObject(GameLiterals.AdRefusedAddressLine + ad.LinkUrl);
    }

    static int Add(int value, int amount)
    {
        long sum = (long)value + amount;
        return sum > int.MaxValue ? int.MaxValue : (int)sum;
    }

    public static void ShowFirstMessage()
    {
        SceneBase.ShowMessageFlagged(UIText.AdMessage0, 0, true);
    }

    // The pointer's world point through the camera, on a press this frame.
    public static bool Pressed(Camera camera, out Vector3 point)
    {
        point = Vector3.zero;
        if (camera == null || !Input.GetMouseButtonDown(0))
            return false;
        Vector3 screen = Input.mousePosition;
        point = camera.ScreenToWorldPoint(new Vector3(screen.x, screen.y, 0f));
        return true;
    }

    public static bool Inside(Bounds bounds, Vector3 point)
    {
        return point.x >= bounds.min.x && point.x <= bounds.max.x && point.y >= bounds.min.y && point.y <= bounds.max.y;
    }
}
