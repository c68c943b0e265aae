using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// A part catalogue and owned parts the hero panel and the parts shop tests set, a hero unit with
// its model builder, the sounds played, and the restore of everything after a test.
public static class PartPanelFixtures
{
    static PartCatalog s_Parts;
    static ItemTable s_Owned;
    static HomeState s_Home;
    static UnitStats s_Profile;
    public static readonly List<int> Sounds = new List<int>();

    public static PartRecord Part(int kind, int id, int level, int style, int group, int stacks)
    {
        return new PartRecord { kind = kind, name = "Part " + id, stats = new StatBlock(), id = id, value1 = level,
                                classA = style, classB = group, classC = stacks, value2 = 10 };
    }

    // Kind 0: 100 to 108 (style 1 to 3 in turn) and 199, which has no icon; kind 1: 200, 210,
    // 220 in groups 0 to 2; kind 2: 300 (does not stack) and the stacks 400, 401, 410, 411.
    public static void Use()
    {
        GameBootstrap.EnsureStarted();
        if (s_Parts == null)
        {
            s_Parts = GameData.Parts;
            s_Owned = GameData.Equipment;
            s_Home = GameData.Home;
            s_Profile = GameData.Profile;
        }
        var kind0 = new List<PartRecord>();
        for (int id = 100; id <= 108; ++id)
            kind0.Add(Part(0, id, 1, 1 + (id - 100) % 3, 0, 0));
        kind0.Add(Part(0, 199, 1, 1, 0, 0));
        var parts = new PartCatalog();
        parts.kind0 = kind0.ToArray();
        parts.kind1 = new[] { Part(1, 200, 1, 0, 0, 0), Part(1, 210, 1, 0, 1, 0), Part(1, 220, 1, 0, 2, 0) };
        parts.kind2 = new[] { Part(2, 300, 1, 0, 0, 0), Part(2, 400, 1, 0, 0, 1), Part(2, 401, 1, 0, 0, 1),
                              Part(2, 410, 1, 0, 0, 1), Part(2, 411, 1, 0, 0, 1) };
        var all = new List<PartRecord>(parts.kind0);
        all.AddRange(parts.kind1);
        all.AddRange(parts.kind2);
        parts.all = all.ToArray();
        GameData.Parts = parts;
        GameData.Equipment = new ItemTable();
        GameData.Home = new HomeState();
        GameData.Profile = new UnitStats { level = 5, equipment = GameData.Home };
        Sounds.Clear();
        SoundPlayer.probeHook = Sounds.Add;
    }

    public static PartRecord Own(int kind, int id, int count)
    {
        PartRecord owned = GameData.Equipment.Add(kind, id);
        owned.count = count;
        return owned;
    }

    // A hero whose model wears what the spawner shows.
    public static BattleUnit Hero()
    {
        BattleUnit hero = CampaignFixtures.Unit("Hero", 0, 0, new Vector3(0f, 0f, 30f));
        hero.model.spawner = (AttachmentSpawner)hero.gameObject.AddComponent(typeof(AttachmentSpawner));
        return hero;
    }

    public static IEnumerator TearDown()
    {
        GameData.Parts = s_Parts;
        GameData.Equipment = s_Owned;
        GameData.Home = s_Home;
        GameData.Profile = s_Profile;
        GameTable.testSource = null;
        yield return CampaignFixtures.TearDown(null);
    }

    // The visible icons among the views.
    public static int Shown(IEnumerable<SpriteView> views)
    {
        int shown = 0;
        foreach (SpriteView view in views)
            if (view != null && view.gameObject.active && view.IsShown())
                ++shown;
        return shown;
    }

    public static string MessageText()
    {
        MessageView box = SceneBase.CurrentMessageView();
        return box != null && box.isOpen ? box.text.text : "";
    }

    public static void CloseMessage()
    {
        SceneBase.CloseMessage();
    }
}
