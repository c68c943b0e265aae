using System.Collections.Generic;
using System.IO;
using System.Reflection;
using TovakEngine;

// The game's languages; a language's tables are named with its member name.
public enum TextLanguage
{
    Neutral = 0,
    English = 1,
    Japanese = 2,
    French = 3,
    German = 4,
    Spanish = 5,
}

// The interface texts of the current language: each string's table key is its field name, each
// list element's the list's name, the index separator and the index. Fifteen strings have texts of
// their own until a table sets them; the rest start empty.
public static class UIText
{
    public static TextLanguage language = TextLanguage.English;

    // Where templates take a value; built in, never read from a table.
    public const string Placeholder = GameLiterals.TextPlaceholder;
    public const string Placeholder2 = GameLiterals.TextPlaceholder2;

    public static string NotEnoughEnergy = "Not enough energy. Open the energy store?";
    public static string NotEnoughGems = "Not enough gems. Open the gem store?";
    public static string NotEnoughGold = "Not enough gold. Open the gold store?";
    public static string Day = "day";
    public static string Days = "days";
    public static string Hour = "hour";
    public static string Hours = "hours";
    public static string YearSuffix = "";
    public static string RequiredLevel = "";
    public static string LevelTooLow = "";
    public static string MaxLevel = "Highest level reached";
    public static string SettingsSaved = "Settings saved";
    public static string NameTooShort = "A name needs at least 2 letters";
    public static string DeleteConfirm = "";
    public static string OpeningNotice = "";
    public static string HomeCaption1 = "";
    public static string HomeCaption2 = "";
    public static string RegisterQuestion = "";
    public static string RegisterDone = "";
    public static string StoryText1 = "";
    public static string StoryText2 = "";
    public static string StoryText3 = "";
    public static string StoryText4 = "";
    public static string ShortStoryText3 = "";
    public static string ShortStoryText4 = "";
    public static string AttackBanner = "";
    public static string DefendBanner = "";
    public static string ResultReason0 = "";
    public static string ResultReason1 = "";
    public static string ResultReason2 = "";
    public static string ResultReason3 = "";
    public static string AttackCaption0 = "";
    public static string AttackCaption1 = "";
    public static string AttackCountdown = "";
    public static string AttackPlanned = "";
    public static string AttackUnderWay = "";
    public static string Event0 = "";
    public static string Event1 = "";
    public static string Event2 = "";
    public static string Event3 = "";
    public static string Event4 = "";
    public static string Event5 = "";
    public static string Event6 = "";
    public static string Event7 = "";
    public static string Event8 = "";
    public static string Event9 = "";
    public static string Event10 = "";
    public static string Event11 = "";
    public static string Event12 = "";
    public static string GoldLabel = "";
    public static string GemsLabel = "";
    public static string SupportLabel = "";
    public static string EconomyLabel = "";
    public static string RatingLabel = "";
    public static string ExperienceLabel = "";
    public static string EnergyLabel = "";
    public static string TimeLabel = "";
    public static string LifeLabel = "";
    public static string AttackLabel = "";
    public static string ResultTitleWon = "";
    public static string ResultTitleLost = "";
    public static string ResultPictureWon = "";
    public static string ResultPictureLost = "";
    public static string GameName = "";
    public static string ButtonAccept = "";
    public static string ButtonBuild = "";
    public static string ButtonBuy = "";
    public static string ButtonCancel = "";
    public static string ButtonClaim = "";
    public static string ButtonClose = "";
    public static string ButtonDiscard = "";
    public static string ButtonDrawer = "";
    public static string ButtonEquip = "";
    public static string ButtonFinish = "";
    public static string ButtonGrip = "";
    public static string ButtonGuide = "";
    public static string ButtonNews = "";
    public static string ButtonSupport = "";
    public static string ButtonPage1 = "";
    public static string ButtonPage2 = "";
    public static string ButtonPage3 = "";
    public static string ButtonPlus = "";
    public static string ButtonPreview = "";
    public static string ButtonRemove = "";
    public static string ButtonSearch = "";
    public static string ButtonSell = "";
    public static string ButtonSet1 = "";
    public static string ButtonSet2 = "";
    public static string ButtonSet3 = "";
    public static string ButtonShop = "";
    public static string ButtonSkill = "";
    public static string ButtonTrain = "";
    public static string ButtonUpgrade = "";
    public static string ButtonWeapon = "";
    public static string InfoText1 = "";
    public static string InfoText2 = "";
    public static string InfoText3 = "";
    public static string InfoText4 = "";
    public static string InfoText5 = "";
    public static string InfoText6 = "";
    public static string InfoText7 = "";
    public static string InfoText8 = "";
    public static string InfoText9 = "";
    public static string MapNoticeA = "";
    public static string MapNoticeB = "";
    public static string MapQuestion = "";
    public static string GuideCaptionA = "";
    public static string GuideCaptionB = "";
    public static string IncomeNews = "";
    public static string ConditionWarningNews = "";
    public static string GainDoneNews = "";
    public static string DispatchDoneNews = "";
    public static string SkillDoneNews = "";
    public static string TrainedNews = "";
    public static string RivalLeaveTitle = "";
    public static string RivalLeaveText = "";
    public static string RivalWarnTitle = "";
    public static string RivalWarnText = "";
    public static string StageCompletedNews = "";
    public static string StageFailedNews = "";
    public static string LeaderLostNews = "";
    public static string LeaderLostDetail = "";
    public static string AdMessage0 = "";
    public static string AdMessage1 = "";
    public static string AdGridTitle = "";
    public static string AdGridSubtitle = "";
    public static string TerritoryCaption0 = "";
    public static string TerritoryCaption1 = "";
    public static string TerritoryCaption2 = "";
    public static string TerritoryCaption3 = "";
    public static string TerritoryCaption4 = "";
    public static string TerritoryCaption5 = "";
    public static string TerritoryCaption6 = "";
    public static string NoMoveTarget = "";
    public static string NoBorderingTerritory = "";
    public static string NoOwnNeighbour = "";
    public static string ScoutTimeCaption = "";
    public static string RecruitTimeCaption = "";
    public static string TrainTimeCaption = "";
    public static string BuildTimeCaption = "";
    public static string ScoutingCaption = "";
    public static string RecruitingCaption = "";
    public static string LevelUpCaption = "";
    public static string MovingCaption = "";
    public static string BuildingCaption = "";
    public static string SupportFull = "";
    public static string SupportTitle = "";
    public static string SupportDone = "";
    public static string SupportOffer = "";
    public static string BoostTitle = "";
    public static string BulkBoostTitle = "";
    public static string BuildingsCaption0 = "";
    public static string BuildingsCaption1 = "";
    public static string ScoutCaption = "";
    public static string ScoutQuestion = "";
    public static string BuildTimeLeft = "";
    public static string NoConstruction = "";
    public static string BuildingsMissing = "";
    public static string RequiredBuildingLabel = "";
    public static string MissingLevel = "";
    public static string MissingBuilding = "";
    public static string RequirementCaption = "";
    public static string UnitCaption = "";
    public static string IncomeCaption = "";
    public static string EconomyCaption = "";
    public static string LeaderCaption0 = "";
    public static string LeaderCaption1 = "";
    public static string LeaderCaption2 = "";
    public static string LeaderCaption3 = "";
    public static string ProgressFull = "";
    public static string DismissQuestion = "";
    public static string LeaderComplete = "";
    public static string LeaderDone = "";
    public static string LeaderGone = "";
    public static string LeaderOffer = "";
    public static string RecruitCaption0 = "";
    public static string RecruitCaption1 = "";
    public static string RecruitCaption2 = "";
    public static string GarrisonFull = "";
    public static string RecruitTimeLeft = "";
    public static string NoRecruitChosen = "";
    public static string RecruitOverCapacity = "";
    public static string MoveTimeLeft = "";
    public static string NoMovement = "";
    public static string NoTroopsChosen = "";
    public static string TooManyTroops = "";
    public static string TrainCaption0 = "";
    public static string TrainCaption1 = "";
    public static string TrainCaption2 = "";
    public static string TrainCaption3 = "";
    public static string AlreadyTraining = "";
    public static string NoTraining = "";
    public static string TrainingTimer = "";
    public static string UpgradeCaption = "";
    public static string UpgradeTimer = "";
    public static string EnergyStoreCaption0 = "";
    public static string EnergyStoreCaption1 = "";
    public static string EnergyStoreCaption2 = "";
    public static string EnergyStoreCaption3 = "";
    public static string EnergyStoreCaption4 = "";
    public static string EnergyCeiling = "";
    public static string EnergyExpanded = "";
    public static string EnergyFull = "";
    public static string RefillConfirm = "";
    public static string GemsAdded = "";
    public static string GoldAdded = "";
    public static string HoldingLimit = "";
    public static string StoreUnavailable = "";
    public static string CurrencyStoreCaption0 = "";
    public static string CurrencyStoreCaption1 = "";
    public static string CurrencyStoreCaption2 = "";
    public static string CurrencyStoreCaption3 = "";
    public static string CurrencyStoreCaption4 = "";
    public static string NothingToRecover = "";
    public static string RecoverConfirm = "";
    public static string RecoverFailed = "";
    public static string Recovered = "";
    public static string HeroCaption0 = "";
    public static string HeroCaption1 = "";
    public static string HeroCaption2 = "";
    public static string HeroCaption3 = "";
    public static string HeroCaption4 = "";
    public static string HeroCaption5 = "";
    public static string HeroCaption6 = "";
    public static string AlreadyOwned = "";
    public static string CannotDiscard = "";
    public static string DiscardConfirm = "";
    public static string DiscardEquipped = "";
    public static string PartInUse = "";
    public static string SellConfirm = "";
    public static string StorageFull = "Storage is full";
    public static string ShopGreeting0 = "";
    public static string ShopGreeting1 = "";
    public static string ShopGreeting2 = "";
    public static string SkillTrainerGreeting = "";
    public static string SkillTrainCaption = "";
    public static string StorageCaption0 = "";
    public static string StorageCaption1 = "";
    public static string StorageCaption2 = "";
    public static string ShopCaption0 = "";
    public static string ShopCaption1 = "";
    public static string ShopCaption2 = "";
    public static string LoadoutCaption0 = "";
    public static string LoadoutCaption1 = "";
    public static string LoadoutCaption2 = "";
    public static string OrderCaptionA = "";
    public static string OrderCaptionB = "";
    public static string OrderCompleted = "";
    public static string OrderUnderWay = "";
    public static string NoOrder = "";
    public static string OrderText0 = "";
    public static string OrderText1 = "";
    public static string OrderText2 = "";
    public static string OrderText3 = "";
    public static string OrderText4 = "";
    public static string OrderText5 = "";
    public static string OrderText6 = "";
    public static string OrderText7 = "";
    public static string OrderText8 = "";
    public static string OrderText9 = "";
    public static string OrderText10 = "";
    public static string RewardPrompt = "";
    public static string RewardResult0 = "";
    public static string RewardResult1 = "";
    public static string RewardResult2 = "";
    public static string RewardResult3 = "";
    public static string RewardCaption0 = "";
    public static string RewardCaption1 = "";
    public static string RewardCardBack = "";
    public static string RewardCardMiss = "";
    public static string RewardCardWin = "";
    public static string QuizAllCleared = "";
    public static string QuizCompleted = "";
    public static string QuizFinalAnswerA = "";
    public static string QuizFinalAnswerB = "";
    public static string QuizFinalQuestion = "";
    public static string QuizInvite = "";
    public static string QuizJoinLabel = "";
    public static string QuizLaterLabel = "";
    public static string QuizLevelUp = "";
    public static string QuizPoints = "";
    public static string QuizRight = "Right!";
    public static string QuizWaiting = "";
    public static string QuizWrong = "Wrong";
    public static string QuizCaption0 = "";
    public static string QuizCaption1 = "";
    public static string BoostCaption0 = "";
    public static string BoostCaption1 = "";
    public static string ResultCaption0 = "";
    public static string ResultCaption1 = "";
    public static string ResultCaption2 = "";
    public static string ResultCaption3 = "";
    public static string SettingsCaption0 = "";
    public static string SettingsCaption1 = "";
    public static string SettingsCaption2 = "";
    public static string SettingsCaption3 = "";
    public static string PauseCaption0 = "";
    public static string PauseCaption1 = "";
    public static string PauseCaption2 = "";
    public static string PauseCaption3 = "";
    public static string RankingCaption0 = "";
    public static string RankingCaption1 = "";
    public static string RankingCaption2 = "";
    public static string RankingFailed = "The ranking could not be read";
    public static string RankingLoading = "Reading the ranking";
    public static string QuickBarCaption0 = "";
    public static string QuickBarCaption1 = "";
    public static string QuickBarCaption2 = "";
    public static string LoadingCaption0 = "";
    public static string LoadingCaption1 = "";
    public static string NameInputCaption = "";
    public static string TitleCaption0 = "";

    public static string[] MonthNames = new string[12];
    public static string[] BuildingNames = new string[7];
    public static string[] UnitNames = new string[5];
    public static string[] GuidePageTexts = new string[7];

    delegate void Setter(string text);
    static Dictionary<string, Setter> s_Lookup;

    static UIText()
    {
        foreach (string[] list in new[] { MonthNames, BuildingNames, UnitNames, GuidePageTexts })
            for (int i = 0; i < list.Length; ++i)
                list[i] = "";
    }

    // Key to string, made on first use from the fields themselves, so a key and its string cannot part.
    static Dictionary<string, Setter> Lookup()
    {
        if (s_Lookup != null)
            return s_Lookup;
        var lookup = new Dictionary<string, Setter>();
        foreach (FieldInfo field in typeof(UIText).GetFields(BindingFlags.Public | BindingFlags.Static))
        {
            if (field.IsLiteral || field.IsInitOnly)
                continue;
            FieldInfo target = field;
            if (field.FieldType == typeof(string))
            {
                lookup[field.Name] = text => target.SetValue(null, text);
            }
            else if (field.FieldType == typeof(string[]))
            {
                var list = (string[])field.GetValue(null);
                for (int i = 0; i < list.Length; ++i)
                {
                    int index = i;
                    lookup[field.Name + GameLiterals.ListIndexSeparator + i] = text => list[index] = text;
                }
            }
        }
        s_Lookup = lookup;
        return lookup;
    }

    // Every key the table may set, in no particular order.
    public static ICollection<string> Keys() { return Lookup().Keys; }

    public static void Load(TextLanguage newLanguage)
    {
        language = newLanguage;
        string plain;
        if (TextTables.Read(GameLiterals.UiTablePrefix + newLanguage.ToString(), out plain))
            ReadTable(plain);
    }

    // The deciphered table: key TAB text lines; unknown keys are skipped, the last line of a key wins.
    public static void ReadTable(string plain)
    {
        Dictionary<string, Setter> lookup = Lookup();
        TextTables.ForEachLine(plain, (key, text) => {
            Setter set;
            if (lookup.TryGetValue(key, out set))
                set(text);
        });
    }
}

// The reading both text tables share.
public static class TextTables
{
    // The deciphered text of a table of the text folder; false, after the table-error line, when
    // it is missing or does not decipher (the strings then keep their texts).
    public static bool Read(string assetName, out string plain)
    {
        return GameTable.Decipher(GameTable.Load(assetName), out plain);
    }

    public delegate void LineHandler(string key, string text);

    // Lines end at "\n", "\r\n" or "\r"; blank lines and lines without a tab are skipped; key and
    // text are trimmed and the escape in the text becomes a line break.
    public static void ForEachLine(string plain, LineHandler handle)
    {
        var reader = new StringReader(plain ?? "");
        string line;
        while ((line = reader.ReadLine()) != null)
        {
            if (line.Trim().Length == 0)
                continue;
            string[] fields = line.Split('\t');
            if (fields.Length < 2)
                continue;
            handle(fields[0].Trim(), fields[1].Trim().Replace(GameLiterals.TextEscape, GameLiterals.TextEscapeReplacement));
        }
    }
}
