using System;
using System.Collections.Generic;
using TovakEngine;

// One-line facts about the running game for tests and demo checks, in the form
// "probe: <fact>": first the device it runs on, then every level change and every change of the
// enabled scene controller, every press of the pointer (in design units through the interface
// camera, with the button under it), every panel switched on or off, every message box opened,
// every battle result banner, every one-shot sound, every level load behind the loading screen,
// every map marker tapped, the map's no-drag rectangles whenever they change, every error entry, and the game
// state after each level or panel change and whenever it changes, with the player's territories and the unit
// types' levels. A frame's first press or panel line comes after a line with the frame's number. It only reads.
public class GameProbe : MonoBehaviour
{
    // The panels and popups whose roots it watches.
    static readonly Type[] s_PanelTypes = {
        typeof(AttackSetupPopup), typeof(BuildingsPanel), typeof(BulkBoostPanel), typeof(CampaignEventPopup),
        typeof(CurrencyStorePanel), typeof(FirstRunGuide), typeof(HeroPanel), typeof(InfoPage),
        typeof(LeaderBoostPopup), typeof(LeaderList), typeof(LeaderPanel), typeof(LoadingScreen),
        typeof(MapNoticePopup), typeof(NewsListPopup), typeof(OrderBoard), typeof(PartShopPanel),
        typeof(PartStoragePanel), typeof(PauseMenu), typeof(PictureGuide), typeof(QuizBoard),
        typeof(RankingPanel), typeof(RecruitPanel), typeof(ResultPanel), typeof(RewardPopup),
        typeof(ScoutPopup), typeof(SettingsPanel), typeof(SkillLoadoutPanel), typeof(SkillTrainingPanel),
        typeof(StorePanel), typeof(SupportPopup), typeof(TerritoryPanel), typeof(TrainPanel),
        typeof(TroopMovePanel), typeof(UnitUpgradePanel), typeof(WorldMap),
    };

    string m_Level;
    bool m_LevelLoaded;
    // The enabled scene controller and the state last reported, as their lines.
    string m_Controller;
    string m_State;
    string m_NoDrag;
    // The frame whose number was last printed before a press or panel line.
    int m_StampedFrame = -1;
    // Panel objects seen switched on, by instance id, with the name they were reported by.
    readonly Dictionary<int, KeyValuePair<GameObject, string>> m_OpenPanels =
        new Dictionary<int, KeyValuePair<GameObject, string>>();
    readonly Dictionary<int, string> m_ShownMessages = new Dictionary<int, string>();
    // The territory lines last reported, by table index, and the unit line.
    readonly Dictionary<int, string> m_Territories = new Dictionary<int, string>();
    string m_Units;

    void Awake()
    {
        DontDestroyOnLoad(gameObject);
        Print("device " + SystemInfo.deviceUniqueIdentifier + " platform " + (int)Application.platform + " editor " +
              (Application.isEditor ? "true" : "false"));
        SoundPlayer.probeHook = index => Print("sound " + index);
        SceneBase.levelLoadHook = (level, kind) => Print("load " + level + " kind " + kind + " mode " + GameBootstrap.battleMode);
        WorldMap.tapHook = marker => Print("tap marker " + marker.index);
        DeployBoard.resultHook = text => Print("result " + text.Replace("\n", " "));
        Application.SetLogHandler(OnLogEntry);
    }

    // Error entries of the engine and the scripts, whose console form does not tell them from logs.
    static void OnLogEntry(string message, string stackTrace, LogType type)
    {
        if (type != LogType.Error && type != LogType.Assert && type != LogType.Exception)
            return;
        string text = message ?? "";
        int end = text.IndexOf('\n');
        Print("error " + (end >= 0 ? text.Substring(0, end) : text));
    }

    void OnDestroy()
    {
        SoundPlayer.probeHook = null;
        SceneBase.levelLoadHook = null;
        WorldMap.tapHook = null;
        DeployBoard.resultHook = null;
        Application.SetLogHandler(null);
    }

    static void Print(string fact)
    {
        System.Console.WriteLine("probe: " + fact);
    }

    // Press and panel lines carry no frame number of their own; the line before them gives it.
    void PrintInFrame(string fact)
    {
        int frame = Time.frameCount;
        if (frame != m_StampedFrame)
            Print("frame " + frame);
        m_StampedFrame = frame;
        Print(fact);
    }

    // The interface camera: the first orthographic one.
    static Camera InterfaceCamera()
    {
        foreach (Camera camera in Camera.allCameras)
            if (camera.orthographic)
                return camera;
        return null;
    }

    // The first shown, enabled, active button under the screen point.
    // The button the press goes to, as the touch input picks it.
    public static AuiButton ButtonAt(Vector3 point)
    {
        return AuiButton.PressTarget(point);
    }

    static string Describe(AuiButton button)
    {
        if (button == null)
            return "none";
        Transform parent = button.transform.parent;
        string panel = parent != null ? parent.root.name : button.name;
        return panel + "/" + button.name;
    }

    static string State()
    {
        TroopInfo[] troops = GameData.Troops.troops;
        // CountByKind(0), also before the table has filled every entry.
        int own = 0;
        foreach (TroopInfo troop in troops)
            if (troop != null && troop.kind == 0)
                ++own;
        int garrison = troops.Length > 0 && troops[0] != null ? troops[0].GetStockTotal() : 0;
        HomeState home = GameData.Home;
        return "state day " + GameData.Calendar.day + " gold " + home.currencyB + " gems " + home.currencyA +
               " energy " + home.energy + "/" + home.energyMaximum + " own " + own + " garrison0 " + garrison +
               " guide " + (home.homeFlag ? "true" : "false") + " slot " + SaveData.slot;
    }

    // One line per territory of the player's: its garrison, whether a leader holds it, its level
    // and its building slots' states in slot order.
    static string Territory(TroopInfo troop)
    {
        var states = new string[troop.skillStates.Length];
        for (int k = 0; k < states.Length; ++k)
            states[k] = ((int)troop.skillStates[k]).ToString();
        return "territory " + troop.tableIndex + " garrison " + troop.GetStockTotal() + " leader " +
               (troop.assignedRival != null ? "true" : "false") + " level " + troop.level + " buildings " +
               string.Join(",", states);
    }

    // The levels of the army roster's unit types and which of them are upgrading.
    static string Units()
    {
        var levels = new string[ArmyRoster.SlotCount];
        var upgrading = new string[ArmyRoster.SlotCount];
        for (int i = 0; i < ArmyRoster.SlotCount; ++i)
        {
            UnitStats unit = i < GameData.UnitsA.records.Count ? GameData.UnitsA.records[i] : null;
            levels[i] = unit != null ? unit.level.ToString() : "-";
            upgrading[i] = GameData.Roster.upgrading[i] ? "1" : "0";
        }
        return "units levels " + string.Join(",", levels) + " upgrading " + string.Join(",", upgrading);
    }

    // The territory and unit lines that changed since the last frame, all of them after a level change.
    void WatchTerritories(bool all)
    {
        var seen = new List<int>();
        foreach (TroopInfo troop in GameData.Troops.troops)
        {
            if (troop == null || troop.kind != 0)
                continue;
            string line = Territory(troop);
            string last;
            if (all || !m_Territories.TryGetValue(troop.tableIndex, out last) || last != line)
                Print(line);
            m_Territories[troop.tableIndex] = line;
            seen.Add(troop.tableIndex);
        }
        var lost = new List<int>();
        foreach (int index in m_Territories.Keys)
            if (!seen.Contains(index))
                lost.Add(index);
        foreach (int index in lost)
            m_Territories.Remove(index);
        string units = Units();
        if (all || units != m_Units)
            Print(units);
        m_Units = units;
    }

    // Panels switched on since the last frame, then those switched off; true when any changed.
    bool WatchPanels()
    {
        bool changed = false;
        foreach (Type type in s_PanelTypes)
            foreach (TovakEngine.Object found in FindObjectsOfType(type))
            {
                GameObject root = ((Component)found).gameObject;
                int id = root.GetInstanceID();
                if (m_OpenPanels.ContainsKey(id))
                    continue;
                m_OpenPanels[id] = new KeyValuePair<GameObject, string>(root, root.name);
                PrintInFrame("panel " + root.name + " on");
                changed = true;
            }
        var closed = new List<int>();
        foreach (KeyValuePair<int, KeyValuePair<GameObject, string>> open in m_OpenPanels)
            if (open.Value.Key == null || !open.Value.Key.active)
                closed.Add(open.Key);
        foreach (int id in closed)
        {
            PrintInFrame("panel " + m_OpenPanels[id].Value + " off");
            m_OpenPanels.Remove(id);
            changed = true;
        }
        return changed;
    }

    // The main level carries both controllers and enables one after the battlefield's set-up.
    void WatchController()
    {
        foreach (TovakEngine.Object found in FindObjectsOfType(typeof(SceneBase)))
        {
            if (!((SceneBase)found).enabled)
                continue;
            string line = "controller " + found.GetType().Name + " mode " + GameBootstrap.battleMode;
            if (line != m_Controller)
                Print(line);
            m_Controller = line;
            return;
        }
    }

    // Design rectangles "x,y,w,h" where map drags and taps are not read.
    void WatchMap()
    {
        foreach (TovakEngine.Object found in FindObjectsOfType(typeof(WorldMap)))
        {
            Rect[] rects = ((WorldMap)found).noDragRects;
            string line = "no-drag";
            if (rects != null)
                foreach (Rect r in rects)
                    line += " " + Mathf.RoundToInt(r.x) + "," + Mathf.RoundToInt(r.y) + "," + Mathf.RoundToInt(r.width) +
                            "," + Mathf.RoundToInt(r.height);
            if (line != m_NoDrag)
                Print(line);
            m_NoDrag = line;
            return;
        }
    }

    void WatchMessages()
    {
        foreach (TovakEngine.Object found in FindObjectsOfType(typeof(MessageView)))
        {
            var view = (MessageView)found;
            int id = view.GetInstanceID();
            string text = view.isOpen && view.text != null ? view.text.text : null;
            string shown;
            m_ShownMessages.TryGetValue(id, out shown);
            if (text != null && text != shown)
                Print("message " + text.Replace("\n", " "));
            m_ShownMessages[id] = text;
        }
    }

    // A level loaded again under the same name is a level change too.
    void OnLevelWasLoaded(int index)
    {
        m_LevelLoaded = true;
    }

    void Update()
    {
        string level = Application.loadedLevelName;
        bool levelChanged = level != m_Level || m_LevelLoaded;
        m_LevelLoaded = false;
        if (levelChanged)
        {
            m_Level = level;
            Print("level " + level + " frame " + Time.frameCount);
            m_Controller = null;
        }
        WatchController();
        WatchMap();
        bool panelsChanged = WatchPanels();
        WatchMessages();
        // The state after each level or panel change, and whenever it changed.
        string state = State();
        if (levelChanged || panelsChanged || state != m_State)
            Print(state);
        m_State = state;
        WatchTerritories(levelChanged);
        if (!Input.GetMouseButtonDown(0))
            return;
        Vector3 point = Input.mousePosition;
        Camera camera = InterfaceCamera();
        Vector3 design = camera != null ? camera.ScreenToWorldPoint(point) : point;
        PrintInFrame("press " + Mathf.RoundToInt(design.x) + "," + Mathf.RoundToInt(design.y) + " on " +
              Describe(ButtonAt(point)));
    }
}
