// Every fixed text of the game in one place: level names, table names and folders, table keys,
// key texts and separators. The game scripts and the content tool compile this same file, so the
// names a table is written under and the names it is read under cannot drift apart. Uses only
// the class library: the tool compiles it without the engine.
public static class GameLiterals
{
    // The five levels, in build order: the boot scene is level 0.
    public const string BootLevel = "Boot";
    public const string TitleLevel = "Title";
    public const string HomeLevel = "Home";
    public const string StoryLevel = "Story";
    public const string MainLevel = "Campaign";

    // Every table is a text asset of one resources folder, loaded as folder + separator + name.
    public const string TableFolder = "Tables";
    public const string Separator = "/";

    // The key text every table is enciphered under; its last 8 characters are the DES key and IV.
    // It hides the shipped tables from casual reading and guards no secret: every copy of the game
    // carries it.
    public const string TableKey = "castle-tables:v1:Rk7Qm2x9";
    // Logged when a table does not decipher; the table keeps what it held.
    public const string TableErrorLine = "Game tables: a table could not be deciphered";

    // Where the interface texts' templates take a value (a number or a name), and a second one.
    public const string TextPlaceholder = "[A]";
    public const string TextPlaceholder2 = "[B]";

    // In table texts the escape stands for a line break.
    public const string TextEscape = "\\n";
    public const string TextEscapeReplacement = "\n";

    // Member names of the game's languages, by value; tables of a language are named with its member.
    public static readonly string[] LanguageNames = { "Neutral", "English", "Japanese", "French", "German", "Spanish" };
    public const int DefaultLanguage = 1;

    // Language tables: prefix + member name of the language.
    public const string UiTablePrefix = "UiText";
    public const string TipTablePrefix = "Tips";
    public const string QuizQuestionPrefix = "QuizQuestions";
    // One for all languages.
    public const string ItemTable = "ItemText";
    public const string NameChoiceTable = "NameChoices";
    // Stage records: prefix + member name of the battle mode.
    public const string StageRecordPrefix = "Stage";
    public static readonly string[] BattleModeNames = { "Town", "Battle" };
    public const string RankTable = "RankTable";
    public const string EnergyPriceTable = "EnergyPrices";
    public const string CurrencyPackTable = "CurrencyPacks";
    public const string QuizLevelTable = "QuizLevels";
    public const string TerritoryBoostTable = "TerritoryBoostTiers";
    public const string LeaderBoostTable = "LeaderBoostTiers";
    public const string PartShopTable = "PartShopList";

    // The world's design tables, which GameData.LoadAll reads (the calendar shares the balance table).
    public const string BalanceTable = "Balance";
    public const string BalanceIndexTable = "BalanceIndex";
    public const string HintTable = "Hints";
    public const string UnitTable = "Units";
    public const string UnitGridTable = "UnitGrid";
    public const string PartTable = "Parts";
    public const string StageInfoTable = "StageInfo";
    public const string TroopLevelTable = "TroopLevels";
    public const string TroopSkillTable = "TroopSkills";
    public const string TroopDefaultsTable = "TroopDefaults";
    public const string TroopTable = "Troops";
    public const string OwnedItemTable = "OwnedItems";
    public const string SkillTable = "Skills";
    public const string HomeStartTable = "HomeStart";
    public const string StartBonusTable = "StartBonus";
    public const string RivalTemplateTable = "RivalTemplates";
    public const string ProfileTable = "Profile";
    public const string FixedRowTable = "FixedRows";
    public const string LevelTable = "Levels";
    public const string SmallRowTable = "SmallRows";
    public const string GrowthRowTable = "GrowthRows";
    public const string PairRowTable = "PairRows";
    public const string EventPlanTable = "EventPlans";
    public const string RandomEventTable = "RandomEvents";

    // Territories. The defaults table's keys (compared lower-cased and trimmed); the level,
    // skill-power and condition keys also name those values in saved games.
    public const string TroopLevelKey = "level";
    public const string TroopStockKey = "stock";
    public const string TroopSkillPowerKey = "skillpower";
    public const string TroopConditionKey = "condition";
    public const string TroopCommandKey = "command";
    // A territory whose kind column (trimmed) is exactly this is enemy-held, kind 1.
    public const string TroopEnemyKind = "enemy";
    // The saved territories: one group, an entry per slot, the values under these keys.
    public const string TroopsSaveKey = "troops";
    public static readonly string[] TroopSaveKeys = {
        "kind", TroopLevelKey, "stock", TroopSkillPowerKey, TroopConditionKey, "conditionDays", "levelUpActive",
        "levelUpHours", "levelUpDays", "skillHours", "skillStates", "baseCommand", "unitIds", "cooldownActive",
        "cooldownHours", "gainActive", "gainHours", "pendingGain", "dispatchActive", "dispatchHours",
        "dispatchTargetIndex", "dispatchAmounts", "incomeHours", "sinceDay",
    };

    // Unit tables: a row whose side column is exactly the player's word is side 0; the demo names
    // side 1 with the enemy word (the content tool allows no other).
    public const string UnitSidePlayer = "player";
    public const string UnitSideEnemy = "enemy";
    // A dictionary's saved group is this prefix and its side; each record keeps three values.
    public const string UnitsSaveKeyPrefix = "units";
    public const string UnitLevelKey = "level";
    public const string UnitValue1Key = "value1";
    public const string UnitValue2Key = "value2";

    // The ranking and time services. Requests are lines of key, tab, value, line feed; the answer
    // holds the marker line, then the status line (result key, tab, status). The addresses are
    // empty: the demo has no service.
    public const string WebDeviceKey = "device";
    public const string WebFirstKey = "first";
    public const string WebSecondKey = "second";
    public const string WebLanguageKey = "language";
    public const string WebNumberKey = "number";
    public const string WebThirdKey = "third";
    public const string WebFourthKey = "fourth";
    public const string WebMarker = "#castle-answer";
    public const string WebResultKey = "result";
    // The one form field of every request to the game's services.
    public const string WebFieldName = "data";
    // What the home screen and the ranking panel pass as the first argument.
    public const string WebGameWord = "castle";
    public const string UploadAddress = "";
    public const string RankingAddress = "";
    public const string TimeAddress = "";
    public const string WebNoServiceLine = "web: no service address";
    // Followed by the key whose value holds a tab or a line break.
    public const string WebRefusedValueLine = "web: request not sent, a tab or line break in the value of ";

    // Between a ranking row's level and its name.
    public const string RankingSeparator = " ";
    // The hero panels' level prefix, which the ranking's labels share.
    public const string HeroLevelPrefix = "Lv ";

    // The town boards. The order board's days: number, separator, unit.
    public const string OrderDaySeparator = " ";
    // Logged once by the board that finds no marker prefab (folder and name follow).
    public const string BoardMarkerMissingLine = "Town board: the marker prefab could not be loaded: ";
    // The quiz: after the final question, before its gem cost, before a level's gold, between the
    // points text and a right answer's or a wrong answer's points.
    public const string QuizFinalQuestionEnd = TextEscapeReplacement;
    public const string QuizCostPrefix = "x ";
    public const string QuizRewardPrefix = "+";
    public const string QuizRightPoints = " +";
    public const string QuizWrongPoints = " ";
    // A quiz or boost table the panel cannot play with, and table lines that were skipped.
    public const string QuizShortLevelsLine = "QuizBoard: the quiz needs 9 levels, the table has ";
    public const string BoostNoTiersLine = "BulkBoostPanel: no boost tiers for kind ";
    // The boost panel's price and result prefixes.
    public const string BoostPricePrefix = "x ";
    public const string BoostResultPrefix = "+";

    // Battle scenery: scene prefabs and their baked lightmaps by kind member and variant; the
    // field kind adds the defending side's fortress part for the section, lit from slot 1.
    public const string SceneryFolder = "Prefabs/Scenes";
    public const string SceneryLightmapFolder = "Lightmaps";
    public const string SceneryPrefix = "Scene_";
    public const string SceneryLightmapPrefix = "LM_Scene_";
    public const string SceneryExtraSuffix = "_Extra";
    public const string SceneryLightmapSeparator = "-";
    public const string SceneryNumberFormat = "{0:00}";
    public const string SceneryPairFormat = "_{0}_{1:00}";
    public const string SecondPartPrefix = "Fort";
    public const string SecondLightmapPrefix = "LM_Fort";
    public static readonly string[] ScenerySideSuffixes = { "_Player", "_Enemy" };
    public const string SceneryColliderChild = "Ground";

    // The promotion service. Requests are key, tab, value, carriage-return lines, enciphered
    // under the shared key and posted as the one form field; answers are enciphered records (line
    // feeds) of fields (carriage returns) of key, tab, value. The addresses and the key are the
    // deployment's: empty here, so the demo reaches no service.
    public const string AdListAddress = "";
    public const string AdReportAddress = "";
    public const string AdSharedKey = "";
    public const string AdFieldName = "ad";
    public const string AdModeKey = "mode";
    public const string AdGameKey = "game";
    public const string AdLanguageKey = "language";
    public const string AdDeviceKey = "device";
    public const string AdNumberKey = "number";
    public const string AdCountKey = "count";
    // By the feature switch: set, then not set.
    public static readonly string[] AdModeValues = { "full", "lite" };
    public const string AdGameValue = "castle";
    // For language 1, language 2, and any other.
    public static readonly string[] AdLanguageValues = { "en", "ja", "other" };
    // The record's nine field words in field order; the second names the ad's id, also in reports.
    public static readonly string[] AdFieldWords = { "slot", "id", "image", "reward", "tag", "amount", "text", "link", "extra" };
    public const string AdSuccessWord = "OK";
    // Reward kinds: currency A, currency B, energy.
    public static readonly string[] AdRewardKeywords = { "gem", "gold", "energy" };
    public const int AdRewardCap = 100000;
    public const string AdNoServiceLine = "promo: no service address";
    public const string AdBadRewardLine = "promo: reward amount not credited: ";
    public const string AdRefusedAddressLine = "promo: not an http or https address: ";

    // Interface sprites: the shared quad (a mesh of the resources), the sprite shader and its two
    // layout colours (A: quad position and scale, B: sprite size in z and w), the quad object's
    // name suffix, the placeholder texture of materials with per-language versions (the other two
    // texture names are not used), the per-language material folder (prefix + language member
    // name + suffix), and the texture the scrollers animate. The builder writes the same names.
    public const string SpriteMeshFolder = "Meshes";
    public const string SpriteMeshName = "SpriteQuad";
    public const string SpriteShaderName = "Game/Sprite";
    public const string SpriteLayoutA = "_LayoutA";
    public const string SpriteLayoutB = "_LayoutB";
    public const string SpriteQuadSuffix = " Quad";
    public static readonly string[] SpriteTextureNames = { "LocalizedPlaceholder", "LocalizedPlaceholder2", "LocalizedPlaceholder3" };
    public const string LocalizedMaterialPrefix = "Localized";
    public const string LocalizedMaterialSuffix = "Materials";
    public const string ScrolledTexture = "_MainTex";
    public const string ButtonFewStatesLine = "AuiButton: a button needs at least two states; this one is never pressed";
    public const string ButtonNoCameraLine = "AuiButton: no camera maps this button to the screen";

    // The fixed rows by code: the row of a won battle, then of a lost one.
    public const string FixedRowWonCode = "won";
    public const string FixedRowLostCode = "lost";
    // The saved profile: one group and its eight value keys.
    public const string ProfileSaveKey = "profile";
    public const string ProfileLevelKey = "level";
    public const string ProfilePointsKey = "points";
    public const string ProfilePowerKey = "power";
    public const string ProfileExperienceKey = "experience";
    public const string ProfileExperienceTotalKey = "experienceTotal";
    public const string ProfileValue1Key = "value1";
    public const string ProfileSkillKey = "skill";
    public const string ProfileGuardKey = "guard";
    // Logged (with the amount) when experience that is no finite number is refused.
    public const string ExperienceRefusedLine = "GameData: experience that is no finite number is refused: ";

    // The saved message log: its line count, under it the new-line count and per line (named by
    // its index) category, level, day, hour, text, title and shown.
    public const string MessagesSaveKey = "news";
    public const string MessagesNewKey = "unread";
    public static readonly string[] MessageLineKeys = { "category", "level", "day", "hour", "text", "title", "shown" };
    // The calendar: the balance table's seconds-per-day key, the saved group and its two keys,
    // the separator after each part of a duration and the date text (month, day, year, hour).
    public const string SecondsPerDayKey = "secondsperday";
    public const string CalendarSaveKey = "calendar";
    public const string CalendarDayKey = "day";
    public const string CalendarHourKey = "hour";
    public const string DurationSeparator = " ";
    public const string DateFormat = "Year {2}, month {0}, day {1}, hour {3}";
    // The rivals: the saved count and per rival (named by its index) its values in save order;
    // the label's two texts and the texts around a territory's name after a rival's news.
    public const string RivalsSaveKey = "rivals";
    public static readonly string[] RivalSaveKeys = {
        "troop", "template", "level", "statA", "endurance", "statB", "statBExtra", "profile1", "statC", "profile2",
        "codesA", "codesB", "statD", "profile3", "factorE", "factorF", "factorG", "timer",
    };
    public const string RivalLabelStart = "Lv ";
    public const string RivalLabelMiddle = " ";
    public const string RivalTroopStart = " (";
    public const string RivalTroopEnd = ")";
    public const string RivalTroopRefusedLine = "rivals: the saved territory of rival is outside the table; it stays unattached: ";
    public const string RivalTemplateRefusedLine = "rivals: the saved template of rival is unknown; template 0 is used: ";

    // The saved stage progress: one group and its four keys; the line of a refused saved value.
    public const string ProgressSaveKey = "stage";
    public const string ProgressCursorKey = "cursor";
    public const string ProgressIndexKey = "index";
    public const string ProgressStateKey = "state";
    public const string ProgressDaysKey = "days";
    public const string ProgressRefusedLine = "stages: the saved progress is out of range; no stage runs: ";
    // The random events: the event table's kind-0 text and scope texts (any other scope reaches
    // every troop), the marker replaced in news and what replaces it, the saved group and its six
    // keys, and the lines of a kind without events and of refused saved indices.
    public const string EventKindText = "good";
    public const string EventKindOtherText = "bad";
    public const string EventScopeOne = "one";
    public const string EventScopeAll = "all";
    public const string EventScopeNone = "none";
    public const string EventMarker = "|";
    public const string EventMarkerSeparator = ":";
    public const string SchedulerSaveKey = "events";
    public static readonly string[] SchedulerKeys = { "review", "active", "pending", "daysLeft", "line", "plan" };
    public const string EventKindMissingLine = "events: the event table has no event of kind ";
    public const string SchedulerRefusedLine = "events: the saved event is outside the tables; no plan runs: ";
    // Text objects: their resources' folder, name prefixes and separator, and the object's name.
    public const string TextResourceFolder = "Texts";
    public const string TextFontPrefix = "Font";
    public const string TextMaterialPrefix = "TextMaterial";
    public const string TextNameSeparator = "_";
    public const string TextObjectName = "Text Object";

    // The home state's start table keys (compared lower-cased and trimmed), in the order they are
    // tested; currency A and B are also their saved keys.
    public static readonly string[] HomeStartKeys = {
        "currencya", "currencyb", "energy", "mainpart", "sidepart", "special1", "special2", "skill",
    };
    // The saved home state: one group and its value keys.
    public const string HomeSaveKey = "home";
    public const string HomeTextKey = "text";
    public const string HomeFlagKey = "flag";
    public const string HomeHintKey = "hint";
    public const string HomeEnergyKey = "energy";
    public const string HomeEnergyMaximumKey = "energyMax";
    public const string HomeBoardFlagKey = "boardFlag";
    public const string HomeBoardProgressKey = "boardProgress";
    public const string HomeBoardTimerKey = "boardTimer";
    public const string HomeStampKey = "stamp";
    // Slot n's part id is saved under the prefix and n; -1 for an empty place.
    public const string HomeMainSlotKey = "main";
    public const string HomeSideSlotKey = "side";
    public static readonly string[] HomeSpecialKeys = { "special1", "special2", "special3" };
    public const string HomeCountersKey = "skills";
    public const string HomePicksKey = "picks";

    // The store: the bridge object's name, six product groups per table (a prefix and five item
    // codes; purchases use group 5 of the table in use) and the identifier's separator, the ad
    // unit of the banner, and how often the bridge polls a running purchase before it gives up
    // (1,200 polls of 0.1 s: two minutes of game time).
    public const string StoreBridgeName = "Store Bridge";
    // The product group the store sells from.
    public const int PurchaseGroup = 5;
    public const string ProductSeparator = ".";
    public static readonly string[] PrimaryProductPrefixes = {
        "", "tovak.castle.pack", "tovak.castle.energy", "tovak.castle.parts", "tovak.castle.skills",
        "tovak.castle.gems",
    };
    public static readonly string[] AlternateProductPrefixes = {
        "", "tovak.castle2.pack", "tovak.castle2.energy", "tovak.castle2.parts", "tovak.castle2.skills",
        "tovak.castle2.gems",
    };
    public static readonly string[] ProductCodes = { "small", "medium", "large", "huge", "chest" };
    public const string AdUnitIdentifier = "tovak-castle-banner";
    public const int StorePollLimit = 1200;
    public const float StorePollSeconds = 0.1f;
    public const string StoreTimedOutLine = "store: purchase timed out";
    // Logged, with the product, for a purchase result that no store panel awaits.
    public const string StoreUnexpectedResultLine = "store: unexpected purchase result ";
    // The store panels' price and amount texts, and what the gem notice is wrapped in.
    public const string StorePricePrefix = "USD";
    public const string StorePriceSeparator = " ";
    public const string StoreAmountPrefix = "x ";
    public const string GemNoticeWrapper = "*";
    // The territory panel's level line, its marks for values that do not apply or are not
    // scouted, and what wraps the duration of a timer line.
    public const string TerritoryLevelPrefix = "Lv ";
    public const string NotApplicableMark = "-";
    public const string HiddenValueMark = "?";
    public const string TimerOpening = " (";
    public const string TimerClosing = ")";
    // The territory sub-panels: between a count of days and its day word; the buildings panel's
    // row children, the literals around its requirement and effect values, and the separator of
    // the training's list of missing buildings.
    public const string DaysSeparator = " ";
    public const string BuildingSlotPrefix = "slot";
    public const string BuildingSlotIcon = "icon";
    public const string BuildingSlotButton = "button";
    public const string CaptionSeparator = ": ";
    public const string ValueClosing = "  ";
    public const string RequiredBuildingOpening = "+ ";
    public const string BuildingNameSeparator = ", ";
    public const string TrainLevelPrefix = "Lv ";
    public const string TrainRoutineName = "RefreshRoutine";
    public const string BuildingsRoutineName = "WaitRoutine";
    public const string TerritoryRowRefusedLine = "territory panels: a table row or index out of range, panel closed: ";
    // The attack set-up's slot rows are its children of this name and the slot index.
    public const string AttackRowPrefix = "row";
    // The recruitment and movement panels' zero text and the prefix of a chosen count; the leader
    // panel's boost amount prefix; the upgrade panel's slot rows, its level and gain prefixes, what
    // follows the requirement label, the mark of a unit type that needs no building and what parts
    // a building's level from its name.
    public const string PanelZeroText = "0";
    public const string PanelPlusPrefix = "+";
    public const string LeaderBoostPrefix = "+";
    public const string UpgradeRowPrefix = "slot";
    public const string UpgradeLevelPrefix = "Lv ";
    public const string UpgradeGainPrefix = "+";
    public const string UpgradeRequirementOpening = " ";
    public const string UpgradeRequirementSeparator = ": ";
    // What a refusal line names after the territory panels' common line.
    public const string TerritoryIndexRefused = "territory ";
    public const string BuildingIndexRefused = "building ";

    // A product's identifier: its group's prefix, the separator, the item's code.
    public static string ProductIdentifier(string prefix, string code)
    {
        return prefix + ProductSeparator + code;
    }

    // The world tables in load order.
    public static string[] WorldTableNames()
    {
        return new string[] {
            BalanceTable, BalanceIndexTable, HintTable, UnitTable, UnitGridTable, PartTable, StageInfoTable,
            TroopLevelTable, TroopSkillTable, TroopDefaultsTable, TroopTable, OwnedItemTable, SkillTable,
            HomeStartTable, StartBonusTable, RivalTemplateTable, ProfileTable, FixedRowTable, LevelTable,
            SmallRowTable, GrowthRowTable, PairRowTable, EventPlanTable, RandomEventTable,
        };
    }

    // Saved games: one preference key per slot (prefix + slot number), the texts of booleans and
    // the separator of lists. None may hold "/" or a line break.
    public const string SaveKeyPrefix = "castle.save.";
    public const string SaveTrue = "T";
    public const string SaveFalse = "F";
    public const string SaveListSeparator = ",";
    // Logged when a save could not be stored; the earlier save stays.
    public const string SaveRefusedLine = "SaveData: the saved game could not be stored; the earlier save stays";
    // A slot's stored text that does not decipher is kept under the slot's key and this suffix,
    // and this line names the slot and that key.
    public const string DamagedSaveSuffix = ".damaged";
    public static string SaveKeptDamagedLine(int slot, string key)
    {
        return "SaveData: the save of slot " + slot.ToString(System.Globalization.CultureInfo.InvariantCulture) +
               " could not be read; it shows as free and its stored text is kept under " + key;
    }

    // The home scene's name buttons: the name-candidate table fills at least this many.
    public const int NameChoiceCount = 6;

    // Kind words of parts, kinds 0, 1 and 2: the part catalogue's codes and the shop list's words.
    public static readonly string[] PartKindCodes = { "gear", "look", "item" };
    // Class codes of the part table: the first three set class A to 1-3, the next three class B
    // to 0-2, the last two class C to 0-1.
    public static readonly string[] PartClassCodes = { "a1", "a2", "a3", "b0", "b1", "b2", "c0", "c1" };

    // The balance table's keys (compared lower-cased and trimmed) in the order they are tested:
    // cooldown days, capacity, dispatch days, gain days, income period days, event period days,
    // regeneration minutes, equipment values A and B, mission seconds, skill panel value, rival
    // endurance, leave threshold, step interval and wear, condition drop, period days and warning.
    public static readonly string[] BalanceKeys = {
        "cooldowndays", "capacity", "dispatchdays", "gaindays", "incomedays", "eventdays", "regenminutes",
        "equipvaluea", "equipvalueb", "missionseconds", "skillpanel", "rivalendurance", "rivalleave",
        "rivalinterval", "rivalwear", "conditiondrop", "conditiondays", "conditionwarning",
    };

    // The owned-item start table's keys (compared lower-cased and trimmed): kind 0, kind 1, and
    // the two kind-2 keys whose rows carry a count.
    public static readonly string[] OwnedItemKeys = { "gear", "look", "item", "stack" };
    // The saved owned items: the count under the items key, an entry per item with its values.
    public const string ItemsSaveKey = "items";
    public const string ItemKindKey = "kind";
    public const string ItemIdKey = "id";
    public const string ItemCountKey = "count";
    public static string ItemSkippedLine(int entry, int kind, int id)
    {
        return "items: saved entry " + entry.ToString(System.Globalization.CultureInfo.InvariantCulture) + " (kind " +
               kind.ToString(System.Globalization.CultureInfo.InvariantCulture) + ", id " +
               id.ToString(System.Globalization.CultureInfo.InvariantCulture) + ") names no catalogue part; skipped";
    }
    // The skill table's true word (columns 8, 10, 11, 12, compared exactly) and the word that
    // makes column 16 zero.
    public const string SkillTrueWord = "yes";
    public const string SkillZeroWord = "free";

    // Keys of the stage records, in the order a line's key is compared with them.
    public const string StageLabel = "label";
    public const string StageExtra = "extra";
    public const string StageMode = "mode";
    public const string StageScenery = "scenery";
    public const string StageVariant = "variant";
    public const string StageHero = "hero";
    public const string StageAttackHero = "attackHero";
    public const string StageExtraPoint = "extraPoint";
    public const string StagePlacement = "placement";
    public const string StageSide1Entry = "side1Entry";
    public const string StageSide0Entry = "side0Entry";
    public const string StageSide1CornerA = "side1CornerA";
    public const string StageSide1CornerB = "side1CornerB";
    public const string StageSide0CornerA = "side0CornerA";
    public const string StageSide0CornerB = "side0CornerB";
    public const string StageFortress = "fortress";
    public const int StagePlacementLimit = 20;
    public const string StageBadLine = "BattleField: a stage record line does not read and is skipped: ";
    public const string StagePlacementsDroppedLine = "BattleField: placements past the record's 20 are ignored";
    public const string BattleNotSetUpLine = "GameBootstrap: the battlefield was not set up; no scene controller starts";
    // The town view's label pool: a scene object of this name, else the prefab of the folder.
    public const string LabelPoolName = "UnitLabels";
    public const string LabelPoolFolder = "Prefabs/UI";
    // News text B of a lost defence: the leader's detail, then these around the territory's name.
    public const string LeaderLostBefore = " (";
    public const string LeaderLostAfter = ")";

    // The key texts of the interface strings: each single string's key is its member name.
    public static readonly string[] UiTextKeys = {
        // Shared messages and words.
        "NotEnoughEnergy", "NotEnoughGems", "NotEnoughGold", "Day", "Days", "Hour", "Hours", "YearSuffix",
        "RequiredLevel", "LevelTooLow", "MaxLevel", "SettingsSaved", "NameTooShort", "DeleteConfirm",
        "OpeningNotice", "HomeCaption1", "HomeCaption2", "RegisterQuestion", "RegisterDone",
        // Story.
        "StoryText1", "StoryText2", "StoryText3", "StoryText4", "ShortStoryText3", "ShortStoryText4",
        // Battle.
        "AttackBanner", "DefendBanner", "ResultReason0", "ResultReason1", "ResultReason2", "ResultReason3",
        "AttackCaption0", "AttackCaption1", "AttackCountdown", "AttackPlanned", "AttackUnderWay",
        // Campaign calendar, events and info page.
        "Event0", "Event1", "Event2", "Event3", "Event4", "Event5", "Event6", "Event7", "Event8", "Event9",
        "Event10", "Event11", "Event12", "GoldLabel", "GemsLabel", "SupportLabel", "EconomyLabel", "RatingLabel",
        "ExperienceLabel", "EnergyLabel", "TimeLabel", "LifeLabel", "AttackLabel", "ResultTitleWon", "ResultTitleLost",
        "ResultPictureWon", "ResultPictureLost",
        // The game's name on the title, then the button captions.
        "GameName",
        "ButtonAccept", "ButtonBuild", "ButtonBuy", "ButtonCancel", "ButtonClaim", "ButtonClose", "ButtonDiscard", "ButtonDrawer",
        "ButtonEquip", "ButtonFinish", "ButtonGrip", "ButtonGuide", "ButtonNews", "ButtonPage1", "ButtonPage2", "ButtonPage3",
        "ButtonPlus", "ButtonPreview", "ButtonRemove", "ButtonSearch", "ButtonSell", "ButtonSet1", "ButtonSet2", "ButtonSet3", "ButtonShop",
        "ButtonSkill", "ButtonSupport", "ButtonTrain", "ButtonUpgrade", "ButtonWeapon",
        "InfoText1", "InfoText2", "InfoText3", "InfoText4", "InfoText5", "InfoText6", "InfoText7", "InfoText8",
        "InfoText9", "MapNoticeA", "MapNoticeB", "MapQuestion", "GuideCaptionA", "GuideCaptionB",
        // News of the campaign.
        "IncomeNews", "ConditionWarningNews", "GainDoneNews", "DispatchDoneNews", "SkillDoneNews", "TrainedNews",
        "RivalLeaveTitle", "RivalLeaveText", "RivalWarnTitle", "RivalWarnText", "StageCompletedNews",
        "StageFailedNews", "LeaderLostNews", "LeaderLostDetail", "AdMessage0", "AdMessage1", "AdGridTitle",
        "AdGridSubtitle",
        // Territory panel and its popups.
        "TerritoryCaption0", "TerritoryCaption1", "TerritoryCaption2", "TerritoryCaption3", "TerritoryCaption4",
        "TerritoryCaption5", "TerritoryCaption6", "NoMoveTarget", "NoBorderingTerritory", "NoOwnNeighbour",
        "ScoutTimeCaption", "RecruitTimeCaption", "TrainTimeCaption", "BuildTimeCaption", "ScoutingCaption",
        "RecruitingCaption", "LevelUpCaption", "MovingCaption", "BuildingCaption", "SupportFull", "SupportTitle",
        "SupportDone", "SupportOffer", "BoostTitle", "BulkBoostTitle",
        // Buildings and scouting.
        "BuildingsCaption0", "BuildingsCaption1", "ScoutCaption", "ScoutQuestion", "BuildTimeLeft",
        "NoConstruction", "BuildingsMissing", "RequiredBuildingLabel", "MissingLevel", "MissingBuilding",
        "RequirementCaption", "UnitCaption", "IncomeCaption", "EconomyCaption",
        // Leaders.
        "LeaderCaption0", "LeaderCaption1", "LeaderCaption2", "LeaderCaption3", "ProgressFull", "DismissQuestion",
        "LeaderComplete", "LeaderDone", "LeaderGone", "LeaderOffer",
        // Recruitment and movement.
        "RecruitCaption0", "RecruitCaption1", "RecruitCaption2", "GarrisonFull", "RecruitTimeLeft",
        "NoRecruitChosen", "RecruitOverCapacity", "MoveTimeLeft", "NoMovement", "NoTroopsChosen", "TooManyTroops",
        // Training and unit upgrades.
        "TrainCaption0", "TrainCaption1", "TrainCaption2", "TrainCaption3", "AlreadyTraining", "NoTraining",
        "TrainingTimer", "UpgradeCaption", "UpgradeTimer",
        // Stores.
        "EnergyStoreCaption0", "EnergyStoreCaption1", "EnergyStoreCaption2", "EnergyStoreCaption3",
        "EnergyStoreCaption4", "EnergyCeiling", "EnergyExpanded", "EnergyFull", "RefillConfirm", "GemsAdded",
        "GoldAdded", "HoldingLimit", "CurrencyStoreCaption0", "CurrencyStoreCaption1", "CurrencyStoreCaption2",
        "CurrencyStoreCaption3", "CurrencyStoreCaption4", "NothingToRecover", "RecoverConfirm", "RecoverFailed",
        "Recovered", "StoreUnavailable",
        // Hero, parts and skills.
        "HeroCaption0", "HeroCaption1", "HeroCaption2", "HeroCaption3", "HeroCaption4", "HeroCaption5",
        "HeroCaption6", "AlreadyOwned", "CannotDiscard", "DiscardConfirm", "DiscardEquipped", "PartInUse",
        "SellConfirm", "StorageFull", "ShopGreeting0", "ShopGreeting1", "ShopGreeting2", "SkillTrainerGreeting",
        "SkillTrainCaption", "StorageCaption0", "StorageCaption1", "StorageCaption2", "ShopCaption0",
        "ShopCaption1", "ShopCaption2", "LoadoutCaption0", "LoadoutCaption1", "LoadoutCaption2",
        // Order board, rewards and quiz.
        "OrderCaptionA", "OrderCaptionB", "OrderCompleted", "OrderUnderWay", "NoOrder", "OrderText0",
        "OrderText1", "OrderText2", "OrderText3", "OrderText4", "OrderText5", "OrderText6", "OrderText7",
        "OrderText8", "OrderText9", "OrderText10", "RewardPrompt", "RewardResult0", "RewardResult1",
        "RewardResult2", "RewardResult3", "RewardCaption0", "RewardCaption1",
        "RewardCardBack", "RewardCardMiss", "RewardCardWin", "QuizAllCleared", "QuizCompleted",
        "QuizFinalAnswerA", "QuizFinalAnswerB", "QuizFinalQuestion", "QuizInvite", "QuizJoinLabel",
        "QuizLaterLabel", "QuizLevelUp", "QuizPoints", "QuizRight", "QuizWaiting", "QuizWrong", "QuizCaption0",
        "QuizCaption1", "BoostCaption0", "BoostCaption1",
        // Result, settings, pause, ranking, quick bar, loading and name entry.
        "ResultCaption0", "ResultCaption1", "ResultCaption2", "ResultCaption3", "SettingsCaption0",
        "SettingsCaption1", "SettingsCaption2", "SettingsCaption3", "PauseCaption0", "PauseCaption1",
        "PauseCaption2", "PauseCaption3", "RankingCaption0", "RankingCaption1", "RankingCaption2",
        "RankingFailed", "RankingLoading", "QuickBarCaption0", "QuickBarCaption1", "QuickBarCaption2",
        "LoadingCaption0", "LoadingCaption1", "NameInputCaption", "TitleCaption0",
    };

    // The lists of interface strings: element k of list L has the key L + ListIndexSeparator + k.
    public static readonly string[] UiTextListNames = { "MonthNames", "BuildingNames", "UnitNames", "GuidePageTexts" };
    public static readonly int[] UiTextListLengths = { 12, 7, 5, 7 };
    public const string ListIndexSeparator = ".";

    // The item table's lines: 18 labels, then the 3 kind names.
    public const int ItemLabelCount = 18;
    public const int ItemKindNameCount = 3;

    public static string UiTable(int language) { return UiTablePrefix + LanguageNames[language]; }
    public static string TipTable(int language) { return TipTablePrefix + LanguageNames[language]; }
    public static string QuizQuestionTable(int language) { return QuizQuestionPrefix + LanguageNames[language]; }
    public static string StageRecordTable(int mode) { return StageRecordPrefix + BattleModeNames[mode]; }
    public static string UiTextListKey(int list, int element)
    {
        return UiTextListNames[list] + ListIndexSeparator + element.ToString(System.Globalization.CultureInfo.InvariantCulture);
    }

    // Device settings: the seven preference keys in the profile's order, and ours for the ad number.
    public static readonly string[] DeviceKeys = {
        "device.largeScreen", "device.soundVolume", "device.musicVolume", "device.qualityTier",
        "device.language", "device.lastSlot", "device.infoPage",
    };
    public const string DeviceAdNumberKey = "device.adNumber";
    // The two device texts: the first is also the tablet model.
    public static readonly string[] DeviceTexts = { "iPad", "iPhone 4" };
    public const int SaveSlotCount = 3;

    // Screen fit: the camera that fills the whole screen and the backdrop that paints the bars.
    public const string FullScreenCameraName = "Full Screen Camera";
    public const string BackdropCameraName = "Screen Backdrop";
    // The interface camera every panel's buttons are mapped through.
    public const string UiCameraName = "UI Camera";

    // Scene services: the shared interface prefabs, the message box and the loading screen.
    public const string UiPrefabFolder = "Prefabs/UI";
    public const string MessageBoxPrefab = "MessageBox";
    public const string MessageBoxObjectName = "Message Box";
    public const string LoadingScreenPrefab = "LoadingScreen";
    public const string MissingPrefabLine = "SceneBase: the interface prefab could not be loaded: ";
    // A campaign panel whose prefab is missing from the interface folder.
    public const string CampaignMissingPanelLine = "CampaignScene: the panel prefab could not be loaded: ";
    public const string CombatMissingPanelLine = "CombatScene: the panel prefab could not be loaded: ";
    // Word wrap: every word is followed by the separator and every line by the break.
    public const string WrapSeparator = " ";
    public const string WrapBreak = TextEscapeReplacement;
    // Font sets of the languages from 2 on: language 2 has the second set, the others the first.
    public static readonly string[] FontNames = { "Fonts/GameFontA", "Fonts/GameFontB" };
    public static readonly string[] FontMaterialPrefixes = { "Fonts/MaterialsA/", "Fonts/MaterialsB/" };
    public static readonly string[] FontMaterialNames = {
        "Text", "TextBold", "TextShadow", "TextOutline", "Title", "TitleShadow", "Button", "ButtonDark",
        "Caption", "CaptionDark", "Number", "NumberGold", "NumberGem", "Warning", "Notice", "Small",
        "SmallDark", "Large", "LargeShadow", "Ticker",
    };

    // Sounds: the clip groups of the two sets and the object a one-shot plays on.
    public const string UnitSoundFolder = "Sounds/Units";
    public const string GameSoundFolder = "Sounds/Game";
    public const string OneShotObjectName = "One Shot Sound";

    // Units: the prefab folders, and the separators of clip names (weapon _ state _v variant).
    public const string UnitPrefabFolder = "Prefabs/Units";
    public const string EffectPrefabFolder = "Prefabs/Effects";
    public const string ClipWeaponSeparator = "_";
    public const string ClipVariantSeparator = "_v";
    public const string BuildFailedLine = "UnitBuilder: nothing to build of kind ";
    // Mounted parts, their weapon trails and the effects a unit plays.
    public const string PartPrefabFolder = "Prefabs/Parts";
    public const string TrailFolder = "Materials/Trails";
    public const string TrailMaterialName = "WeaponTrail";
    public const string MissingEffectLine = "EffectAnimator: the effect prefab could not be loaded: ";
    public const string MissingTrailPointsLine = "MeshStrip: no trail points under ";
    public const string CameraRigNoCameraLine = "CameraRig: no camera object named ";
    public const string MissingMarkerLine = "BattleInput: the marker prefab could not be loaded: ";
    // Before the number a struck unit lost.
    public const string DamagePrefix = "-";
    // Traps: their table, prefab folder and names (the type number follows), and their lines.
    public const string TrapTable = "trap_table";
    public const string TrapPrefabFolder = "Prefabs/Traps";
    public const string TrapEffectPrefix = "trap_fx_";
    public const string TrapPrefix = "trap_";
    public const string TrapNoSettingLine = "BoobyTrap: no setting for trap type ";
    public const string TrapMissingPrefabLine = "BoobyTrap: the trap prefab could not be loaded: ";
    public const string TrapNotPreparedLine = "BoobyTrap: trap type not prepared: ";
    public const string TrapNoIntervalLine = "BattleField: a trap setting without an interval is left out: type ";
    // The castle AI's two save groups (the plan and the pending attack), their keys and its line.
    public const string CastleAiPlanKey = "castleAiPlan";
    public const string CastleAiPendingKey = "castleAiAttack";
    public const string CastleAiReinforceKey = "reinforce";
    public const string CastleAiCounterKey = "plan";
    public const string CastleAiActiveKey = "active";
    public const string CastleAiFromKey = "from";
    public const string CastleAiToKey = "to";
    public const string CastleAiCountdownKey = "countdown";
    public const string CastleAiBadOrderLine = "CastleAI: a saved attack without both its troops is dropped: ";
    // The hazard prop: its table and prefab (in the effects folder), and its lines.
    public const string PropTable = "prop_table";
    public const string PropPrefabName = "hazard_prop";
    public const string PropNoRowsLine = "PropSpawner: no prop rows; the battle has no prop";
    public const string PropMissingPrefabLine = "PropSpawner: the prop prefab could not be loaded: ";

    // The army roster's saved section and its two keys.
    public const string RosterSaveKey = "roster";
    public const string RosterFlagsKey = "upgrading";
    public const string RosterHoursKey = "hours";

    // Scenes: the music group and the title music (the home scene plays it too), the splash's
    // colour property, the level prefix of a home slot, the home stand's clips (appeal, idle) and
    // the path the score registration is sent under.
    public const string MusicFolder = "Sounds/Music";
    public const string TitleMusicName = "TitleMusic";
    // The campaign's three musics (map view, town view, reward draw), in the music group.
    public const string MapMusicName = "MapMusic";
    public const string TownMusicName = "TownMusic";
    public const string RewardMusicName = "RewardMusic";
    public const string SplashColourProperty = "_Color";
    public const string HomeLevelPrefix = "Lv ";
    public const string HomeAppealClip = "Blade_Cheer";
    public const string HomeIdleClip = "Blade_Idle";
    public const string RegistrationPath = "register";
    // The number of battle musics (BattleMusicPrefix and 1 to the count).
    public const int BattleMusicCount = 8;
    // The ranking panel's row: the four children holding columns 1 to 4.
    public static readonly string[] RankingColumnNames = { "Score", "Label", "Experience", "Extra" };
    // The picture guide's pages: folder, then prefix + page number (1 to 4, in the format) +
    // separator + the language's member name.
    public const string GuideFolder = "Guide";
    public const string GuidePagePrefix = "GuidePage";
    public const string GuideNumberFormat = "0";
    public const string GuideLanguageSeparator = "_";
    public const int GuidePageCount = 4;

    // The result panel's percent, between the amount prefix and the percent suffix.
    public const string ResultAmountPrefix = "x";
    public const string ResultPercentSuffix = "%";
    // The settings panel's coroutine that renders it again a frame after its start.
    public const string SettingsRefreshRoutine = "RefreshRoutine";
    // The battle musics of the music folder: the prefix and a number from 1 to 8.
    public const string BattleMusicPrefix = "BattleMusic";
    // The link panel's three addresses, on a reserved host that names nothing real.
    public static readonly string[] LinkAddresses = {
        "https://links.tovak.invalid/news", "https://links.tovak.invalid/guide", "https://links.tovak.invalid/support",
    };

    // The small widgets: the reward glow's colour property, the battle's time left (minutes and
    // seconds), the sign before a positive change and the ticker's line for a level without material.
    public const string GlowColourProperty = "_Color";
    public const string BattleTimeFormat = "{0}:{1:00}";
    public const string PlusSign = "+";
    public const string NewsNoMaterialLine = "NewsTicker: no material for news level ";

    // Every table the game reads, by asset name: the content tool writes exactly these.
    public static string[] TableNames()
    {
        var names = new System.Collections.Generic.List<string> {
            UiTable(DefaultLanguage), ItemTable, TipTable(DefaultLanguage), NameChoiceTable,
            StageRecordTable(0), StageRecordTable(1), RankTable, EnergyPriceTable, CurrencyPackTable,
            QuizQuestionTable(DefaultLanguage), QuizLevelTable, TerritoryBoostTable, LeaderBoostTable,
            PartShopTable, TrapTable, PropTable,
        };
        names.AddRange(WorldTableNames());
        return names.ToArray();
    }

    // The main level's battlefield object: bootstrap, battlefield, builders, input, camera rig and
    // both scene controllers.
    public const string BattlefieldName = "Battlefield";
    // The main level's interface prefabs (folder UiPrefabFolder), each named after its panel's class.
    public const string TopBarPrefab = "TopBar";
    public const string HeroPanelPrefab = "HeroPanel";
    public const string SkillLoadoutPrefab = "SkillLoadoutPanel";
    public const string PartShopPrefab = "PartShopPanel";
    public const string PartStoragePrefab = "PartStoragePanel";
    public const string SkillTrainingPrefab = "SkillTrainingPanel";
    public const string GuideBalloonPrefab = "ToastLabel";
    public const string UnitUpgradePrefab = "UnitUpgradePanel";
    public const string LeaderListPrefab = "LeaderList";
    public const string NewsListPrefab = "NewsListPopup";
    public const string RewardPopupPrefab = "RewardPopup";
    public const string EventPopupPrefab = "CampaignEventPopup";
    public const string ExtraPanelPrefab = "ExtraPanel";
    public const string PauseMenuPrefab = "PauseMenu";
    public const string SettingsPanelPrefab = "SettingsPanel";
    public const string PictureGuidePrefab = "PictureGuide";
    public const string FirstRunGuidePrefab = "FirstRunGuide";
    public const string AttackAlertPrefab = "MapHeader";
    public const string WorldMapPrefab = "WorldMap";
    public const string CurrencyStorePrefab = "CurrencyStorePanel";
    public const string EnergyStorePrefab = "StorePanel";
    public const string OrderBoardPrefab = "OrderBoard";
    public const string QuizBoardPrefab = "QuizBoard";
    public const string OfferPanelPrefab = "BulkBoostPanel";
    public const string HeroGaugePrefab = "HeroGaugePanel";
    public const string StatusStripPrefab = "BattleStatusBar";
    public const string QuickBarPrefab = "QuickBar";
    public const string InfoPagePrefab = "InfoPage";
    public const string ResultPanelPrefab = "ResultPanel";
    public const string StartBannerPrefab = "BattleStartBanner";
    public const string LinkPanelPrefab = "LinkPanel";
    // The campaign controller's 24 panels in its set-up order, and the combat controller's 12.
    public static readonly string[] CampaignPanelPrefabs = {
        TopBarPrefab, HeroPanelPrefab, SkillLoadoutPrefab, PartShopPrefab, PartStoragePrefab, SkillTrainingPrefab,
        GuideBalloonPrefab, UnitUpgradePrefab, LeaderListPrefab, NewsListPrefab, RewardPopupPrefab, EventPopupPrefab,
        ExtraPanelPrefab, PauseMenuPrefab, SettingsPanelPrefab, PictureGuidePrefab, FirstRunGuidePrefab,
        AttackAlertPrefab, WorldMapPrefab, CurrencyStorePrefab, EnergyStorePrefab, OrderBoardPrefab, QuizBoardPrefab,
        OfferPanelPrefab,
    };
    public static readonly string[] CombatPanelPrefabs = {
        HeroGaugePrefab, StatusStripPrefab, TopBarPrefab, HeroPanelPrefab, SkillLoadoutPrefab, QuickBarPrefab,
        StartBannerPrefab, ResultPanelPrefab, PauseMenuPrefab, SettingsPanelPrefab, InfoPagePrefab, LinkPanelPrefab,
    };
    // The panels one of the controllers loads without looking for a scene object first (the data
    // builder refuses a main-level object of such a name: it would stand beside the loaded copy).
    public const string LoadedPanelPrefabs = TopBarPrefab + "," + HeroPanelPrefab + "," + SkillLoadoutPrefab + "," +
        PartShopPrefab + "," + PartStoragePrefab + "," + SkillTrainingPrefab + "," + GuideBalloonPrefab + "," +
        HeroGaugePrefab + "," + StatusStripPrefab + "," + QuickBarPrefab + "," + StartBannerPrefab + "," + InfoPagePrefab;
    // The town boards' marker prefab and its materials (order offered, under way, completed; quiz
    // waiting, available).
    public const string BoardMarkerFolder = "Prefabs/Markers";
    public const string BoardMarkerName = "BoardMarker";
    public const string MarkerMaterialFolder = "Materials/Markers";
    public static readonly string[] OrderMarkerMaterials = { "OrderOffered", "OrderUnderWay", "OrderCompleted" };
    public static readonly string[] QuizMarkerMaterials = { "QuizWaiting", "QuizAvailable" };

    // The hero panel and the parts shop. The part ids that have icons (an id's icon index is its
    // place here; by range below 200 kind 0, 200 to 299 kind 1, from 300 kind 2): each kind's ids
    // begin with the catalogue's parts of that kind in catalogue order, since the shop and the
    // storage show a part's icon by its place in the catalogue's list (the content tool checks it).
    public static readonly int[] PartIconIds = {
        100, 101, 102, 128, 103, 104, 105, 106, 107, 108, 109, 110, 111, 112, 113, 114, 115, 116, 117, 118,
        119, 120, 121, 122, 123, 124, 125, 126, 127,
        200, 210, 220, 201, 202, 203, 204, 205, 206, 207, 208, 211, 212, 213, 214, 215, 216, 217, 218,
        221, 222, 223, 224, 225, 226, 227, 228,
        300, 400, 401, 410, 411, 301, 302, 303, 304,
    };
    // An icon material is named prefix + the kind word of its id's range + the id.
    public const string PartIconFolder = "Materials/PartIcons";
    public const string PartIconPrefix = "PartIcon";
    public static readonly string[] PartIconKindWords = { "Gear", "Look", "Item" };
    public const string PartStatPrefix = "+";
    public const string PartPercentSuffix = "%";
    public const string GaugeSeparator = "/";
    // The preview window's copy of the hero: the unit-model prefab the unit builder makes heroes of.
    public const string PreviewPrefabFolder = UnitPrefabFolder;
    public const string PreviewPrefabName = "Hero";
    public const string PreviewMissingLine = "Part preview: the preview model prefab could not be loaded: ";
    // Followed by the line's number in the shop list.
    public const string ShopLineSkippedLine = "Parts shop: a shop line without a decimal id and count of 1 or more was skipped: line ";
    // Skill detail rows: the energy a skill costs and its power multiplier.
    public const string SkillCostPrefix = "-";
    public const string SkillPowerSuffix = "x";
    // Followed by the tab and the slot.
    public const string SkillIdOutOfRangeLine = "Skills: a tab's skill id lies outside the skill table, slot hidden: tab ";
}
