using System.Collections;
using System.Reflection;
using TovakEngine;

// The scene services: tips, sounds, the message box, word wrap, bounds and the loading screen.
public static class SceneServiceTests
{
    [GameTest]
    public static void TipsStopAtTheFirstBlankLineAndSkipBadKinds()
    {
        TipLists.ReadTable("0\tfirst\n1\tsecond\n\n0\tnever read\n");
        Check.Equal(1, TipLists.firstList.Count, "kind 0 before the blank line");
        Check.Equal(1, TipLists.secondList.Count, "other kinds before the blank line");
        TipLists.ReadTable("x\tskipped\n2\ta\\nb\nnotab\n");
        Check.Equal(0, TipLists.firstList.Count, "no kind-0 tip");
        Check.Equal("", TipLists.RandomFirstTip(), "an empty list gives the empty text");
        Check.Equal("a\nb", TipLists.RandomSecondTip(), "the escape becomes the break");
        TipLists.Load(TextLanguage.Spanish);
        Check.Equal(1, TipLists.secondList.Count, "a missing table keeps the lists");
        TipLists.Load(TextLanguage.English);
        Check.That(TipLists.firstList.Count > 0 && TipLists.secondList.Count > 0, "the demo table has both kinds");
    }

    static AudioClip Clip(float seconds)
    {
        return AudioClip.Create("Test Tone", (int)(44100 * seconds), 1, 44100, false, false);
    }

    static AudioSource Source(string name)
    {
        return (AudioSource)new GameObject(name).AddComponent(typeof(AudioSource));
    }

    [GameTest]
    public static IEnumerator TheLowestTierPlaysFiveUnitSoundsOnSourcesAtATime()
    {
        var player = new SoundPlayer();
        player.clipsA = new AudioClip[] { Clip(0.5f), Clip(0.1f) };
        int tier = DeviceProfile.qualityTier;
        try
        {
            DeviceProfile.qualityTier = 0;
            var sources = new AudioSource[6];
            for (int i = 0; i < 6; ++i)
            {
                sources[i] = Source("Unit " + i);
                player.PlayAOnSource(i == 0 ? 1 : 0, sources[i], 0f);
            }
            Check.That(sources[4].isPlaying, "the fifth plays");
            Check.That(!sources[5].isPlaying, "the sixth is dropped");
            Check.Equal(20f, sources[0].maxDistance, "half the range on tier 0");
            yield return new WaitForSeconds(0.2f);
            Check.That(!sources[0].isPlaying, "the short sound ended");
            player.PlayAOnSource(0, sources[5], 0f);
            Check.That(!sources[0].enabled, "the stopped slot's source is disabled");
            Check.That(sources[5].isPlaying && player.slots[0] == sources[5], "its slot serves the next sound");

            DeviceProfile.qualityTier = 1;
            var more = Source("Unit more");
            player.PlayAOnSource(0, more, 0f);
            Check.That(more.isPlaying, "other tiers never drop");
            Check.Equal(40f, more.maxDistance, "the whole range");
        }
        finally
        {
            DeviceProfile.qualityTier = tier;
        }
    }

    [GameTest]
    public static IEnumerator OneShotsPlayAtOnceOnANegativeDelayAndLoopedOnesStay()
    {
        var player = new SoundPlayer();
        player.clipsB = new AudioClip[] { Clip(0.2f) };
        AudioSource early = player.PlayByIndexDelayed(0, Vector3.zero, -1f);
        Check.That(early.isPlaying, "a negative delay plays at once");
        AudioSource looped = player.PlayByIndexLooped(0, Vector3.zero, true);
        AudioSource plain = player.PlayByIndex(0, Vector3.zero);
        Check.Equal(3f, plain.minDistance, "minimum distance");
        Check.Equal(GameLiterals.OneShotObjectName, plain.name, "the one-shot's object");
        yield return new WaitForSeconds(0.4f);
        Check.That(plain == null, "a plain one-shot is gone after its length");
        Check.That(looped != null && looped.isPlaying, "a looped one stays");
    }

    // A message box as its prefab holds it: text, icon and four buttons with their backs.
    public static MessageView MakeMessageBox()
    {
        var root = new GameObject("Test Message Box");
        var text = new GameObject("Text");
        text.transform.parent = root.transform;
        text.AddComponent(typeof(MeshRenderer));
        var mesh = (TextMesh)text.AddComponent(typeof(TextMesh));
        mesh.font = Resources.GetBuiltinResource(typeof(Font), "Arial.ttf") as Font;
        var view = (MessageView)root.AddComponent(typeof(MessageView));
        view.text = mesh;
        for (int k = 0; k < 4; ++k)
        {
            var back = new GameObject("Back " + k);
            back.transform.parent = root.transform;
            view.buttonBacks[k] = back;
            AuiButton button = SpriteFixtures.Button("Message Button " + k, 0f, -100f, 180f, 60f);
            button.passMessageLock = true;
            button.transform.parent = root.transform;
            view.buttons[k] = button;
        }
        view.Init();
        return view;
    }

    [GameTest]
    public static IEnumerator QuestionsPlaceTheirButtonsAndAnswerThroughTheCallback()
    {
        MessageView view = MakeMessageBox();
        yield return null;
        Check.That(!view.isOpen && !view.gameObject.active, "a new box is hidden");
        MessageView.MsgButton answer = MessageView.MsgButton.Button3;
        view.Open("Question?", 0, false, new[] { MessageView.MsgButton.Button0, MessageView.MsgButton.Button1 },
                  false, pressed => answer = pressed);
        Check.That(AuiButton.messageLock, "the message lock is held");
        Check.Equal(5f, view.buttons[0].transform.position.x, "button 0 of two");
        Check.Equal(202f, view.buttonBacks[1].transform.position.x, "back 1 of two");
        Check.That(!view.buttons[2].gameObject.active && !view.buttons[3].gameObject.active, "2 and 3 hidden");
        view.OnButton(MessageView.MsgButton.Button1);
        Check.Equal(MessageView.MsgButton.Button1, answer, "the pressed button");
        Check.That(!view.isOpen && !AuiButton.messageLock, "closed before the callback");
        view.Open("One", 0, false, new[] { MessageView.MsgButton.Button0 }, false, null);
        Check.Equal(0f, view.buttons[0].transform.position.x, "a single button at 0");
        view.Open("Odd", 0, false, new[] { (MessageView.MsgButton)7, MessageView.MsgButton.Button1 }, false, null);
        Check.Equal(5f, view.buttons[1].transform.position.x, "a value outside 0..3 is skipped");
    }

    [GameTest]
    public static IEnumerator AnInformationClosesByItselfAlsoWhilePaused()
    {
        MessageView view = MakeMessageBox();
        Time.timeScale = 0f;
        view.Open("Saved", 0, true, null, false, null);
        yield return SpriteFixtures.Frames(44);
        Check.That(view.isOpen, "open before 1.5 s of real time");
        yield return SpriteFixtures.Frames(3);
        Check.That(!view.isOpen, "closed after 1.5 s of real time");
        Time.timeScale = 1f;
    }

    [GameTest]
    public static IEnumerator ADestroyedMessageBoxCountsAsNone()
    {
        MessageView view = MakeMessageBox();
        FieldInfo current = typeof(SceneBase).GetField("s_MessageView", BindingFlags.NonPublic | BindingFlags.Static);
        current.SetValue(null, view);
        SceneBase.ShowMessage("shown", 0);
        Check.That(view.isOpen, "the current box opens");
        Object.Destroy(view.gameObject);
        yield return null;
        SceneBase.ShowMessage("nothing", 0);
        SceneBase.CloseMessage();
        Check.That(SceneBase.CurrentMessageView() == null, "the destroyed box is none");
        current.SetValue(null, null);
    }

    [GameTest]
    public static void BoundsTakeChildrenInXAndYOnly()
    {
        var root = new GameObject("Bounds Root");
        root.transform.localScale = new Vector3(2f, 2f, 2f);
        var child = GameObject.CreatePrimitive(PrimitiveType.Cube);
        child.transform.parent = root.transform;
        child.transform.position = new Vector3(10f, 0f, 30f);
        Bounds bounds = SceneBase.CalcBounds(root);
        Check.Near(new Vector3(-1f, -1f, -1f), bounds.min, "the child widens x only to the right");
        // The child keeps its world scale of 1 under the root.
        Check.Near(new Vector3(10.5f, 1f, 1f), bounds.max, "z stays the root's");
    }

    static TextMesh MakeText(string text)
    {
        var gameObject = new GameObject("Wrapped Text");
        gameObject.AddComponent(typeof(MeshRenderer));
        var mesh = (TextMesh)gameObject.AddComponent(typeof(TextMesh));
        mesh.font = Resources.GetBuiltinResource(typeof(Font), "Arial.ttf") as Font;
        mesh.renderer.sharedMaterial = mesh.font.material;
        mesh.text = text;
        return mesh;
    }

    static float Width(TextMesh mesh, string text)
    {
        mesh.text = text;
        return mesh.renderer.bounds.size.x;
    }

    [GameTest]
    public static void WrappingPutsASeparatorAfterEveryWordAndABreakAfterEveryLine()
    {
        TextMesh mesh = MakeText("");
        float one = Width(mesh, "one");
        float both = Width(mesh, "one two");
        Check.That(one > 0f && both > one, "the text has a width");
        mesh.text = "one two";
        SceneBase.WrapText(mesh, both + 1f);
        Check.Equal("one two", mesh.text, "a text that fits is left");
        mesh.text = "one two";
        SceneBase.WrapText(mesh, both - 0.01f);
        Check.Equal("one \ntwo \n", mesh.text, "wrapped before the word that does not fit");
        mesh.text = "one two";
        SceneBase.WrapText(mesh, one * 0.5f);
        Check.Equal("\none \ntwo \n", mesh.text, "an over-long first word leaves an empty line");
        mesh.text = "one two";
        SceneBase.FitTextWidth(mesh, both * 0.5f);
        Check.Near(new Vector3(0.5f, 1f, 1f), mesh.transform.localScale, "squeezed to half");
    }

    internal static LoadingScreen MakeLoadingScreen(string name)
    {
        var root = new GameObject(name);
        var screen = (LoadingScreen)root.AddComponent(typeof(LoadingScreen));
        var tip = new GameObject("Tip");
        tip.transform.parent = root.transform;
        tip.AddComponent(typeof(MeshRenderer));
        screen.tipText = (TextMesh)tip.AddComponent(typeof(TextMesh));
        screen.tipText.text = "the prefab's tip";
        return screen;
    }

    [GameTest]
    public static IEnumerator ANewLoadingScreenReplacesTheOldAndGoesHalfASecondAfterTheLoad()
    {
        StoreLib.InitBanner(GameLiterals.AdUnitIdentifier);
        TipLists.ReadTable("0\tfirst tip\n1\tsecond tip\n");
        LoadingScreen first = MakeLoadingScreen("Loading 1");
        DeviceProfile.largeScreen = true;
        first.Show(7);
        Check.Equal("the prefab's tip", first.tipText.text, "another kind keeps the prefab's tip");
        Check.Equal(1, StoreLib.bannerPosition, "the banner at 1 on a large screen");
        LoadingScreen second = MakeLoadingScreen("Loading 2");
        DeviceProfile.largeScreen = false;
        second.Show(2);
        Check.Equal("second tip", second.tipText.text, "kind 2 draws from the second list");
        Check.Equal(2, StoreLib.bannerPosition, "the banner at 2 on a small screen");
        Check.That(LoadingScreen.current == second.gameObject, "the newer is current");
        yield return null;
        Check.That(first == null, "the older is gone");
        yield return SpriteFixtures.Frames(13);
        Check.That(second != null, "still shown at 0.47 s");
        yield return SpriteFixtures.Frames(4);
        Check.That(second == null && LoadingScreen.current == null, "gone after 0.5 s");
        DeviceProfile.largeScreen = true;
    }
}
