using System;
using System.Collections;
using TovakEngine;
using TovakGameTests;

// The whole promotion path once: a list of two ads and a picture from the loopback server, the
// popup drawn with the picture, a scripted tap on accept, the confirmed reward and store link.
public static class AdPromotionCase
{
    [GameTest]
    public static IEnumerator APopupShowsItsPictureAndATapCreditsTheRewardAndOpensTheStore()
    {
        PromoFixtures.Configure();
        AdListPanel panel = PromoFixtures.Views();
        BrightAd requester = panel.requester;
        new GameObject("Touch Input").AddComponent(typeof(TouchInput));
        string store = PromoFixtures.service + "/store/1";
        PromoFixtures.QueueList(
            PromoFixtures.Record("1", PromoFixtures.service + "/picture/1", "gem", "50", "Castle\\nKeep", store),
            PromoFixtures.Record("2", PromoFixtures.service + "/picture/2", "gold", "10", "Other", store + "0"));
        var colour = new Color(0f, 0.8f, 1f, 1f);
        Host.QueueAnswerBytes("/picture/1", 200, PromoFixtures.Png(colour), false);
        PromoFixtures.QueueReport("OK");
        int count = 0;
        requester.RequestList(0, 2, (ok, n, list) => count = n);
        yield return PromoFixtures.Answered(() => count == 2, "the list");
        Console.WriteLine("promo: " + count + " ads");

        int done = 0;
        panel.ShowPopup(() => ++done);
        AdPopupView popup = panel.popupView;
        yield return PromoFixtures.Until(() => popup.gameObject.active && popup.picture.active, "the picture");
        Check.That(!popup.descriptionText.gameObject.active, "the description is hidden");
        yield return new WaitForEndOfFrame();
        int w = Screen.width, h = Screen.height;
        var shot = new Texture2D(w, h);
        shot.ReadPixels(new Rect(0, 0, w, h), 0, 0);
        // The picture's centre, world (0, 60), is pixel (480, 380).
        Color drawn = shot.GetPixel(480, 380);
        Check.That(Mathf.Abs(drawn.r - colour.r) < 0.05f && Mathf.Abs(drawn.g - colour.g) < 0.05f &&
                       Mathf.Abs(drawn.b - colour.b) < 0.05f,
                   "the picture in the PNG's colour: " + drawn);

        int currencyA = GameData.Home.currencyA;
        yield return PromoFixtures.Tap(-100f, -150f);
        yield return PromoFixtures.Until(() => !popup.gameObject.active, "the popup closes");
        string[] requests = Host.Requests();
        Check.That(requests[requests.Length - 1].StartsWith("POST /report\n"), "the report was posted");
        Check.Equal(currencyA + 50, GameData.Home.currencyA, "currency A");
        Console.WriteLine("promo: +" + (GameData.Home.currencyA - currencyA) + " currency A");
        Check.Equal(store, Host.LastOpenedURL(), "the store link");
        Console.WriteLine("promo: opened " + Host.LastOpenedURL());
        Check.That(!AuiButton.messageLock && done == 1, "unlocked, done once");
        PromoFixtures.Done();
    }
}
