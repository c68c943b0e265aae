// The item texts: 18 stat labels and the 3 part kind names, read by position from the item table
// (one table for every language); each has a text of its own until the table sets it.
public static class ItemText
{
    public static string Label0 = "Attack";
    public static string Label1 = "Defence";
    public static string Label2 = "Power";
    public static string Label3 = "Skill";
    public static string Label4 = "Guard";
    public static string Label5 = "Critical";
    public static string Label6 = "Speed";
    public static string Label7 = "Life";
    public static string Label8 = "Energy";
    public static string Label9 = "Range";
    public static string Label10 = "Level";
    public static string Label11 = "Price";
    public static string Label12 = "Sell price";
    public static string Label13 = "Count";
    public static string Label14 = "Weapon";
    public static string Label15 = "Armour";
    public static string Label16 = "Charm";
    public static string Label17 = "Bonus";
    public static string[] KindNames = { "Gear", "Looks", "Items" };

    public static void Load()
    {
        string plain;
        if (TextTables.Read(GameLiterals.ItemTable, out plain))
            ReadTable(plain);
    }

    // Accepted line n sets label n (0 to 17), then the kind names; later lines are ignored.
    public static void ReadTable(string plain)
    {
        int accepted = 0;
        TextTables.ForEachLine(plain, (key, text) => Set(accepted++, text));
    }

    static void Set(int n, string text)
    {
        switch (n)
        {
        case 0: Label0 = text; break;
        case 1: Label1 = text; break;
        case 2: Label2 = text; break;
        case 3: Label3 = text; break;
        case 4: Label4 = text; break;
        case 5: Label5 = text; break;
        case 6: Label6 = text; break;
        case 7: Label7 = text; break;
        case 8: Label8 = text; break;
        case 9: Label9 = text; break;
        case 10: Label10 = text; break;
        case 11: Label11 = text; break;
        case 12: Label12 = text; break;
        case 13: Label13 = text; break;
        case 14: Label14 = text; break;
        case 15: Label15 = text; break;
        case 16: Label16 = text; break;
        case 17: Label17 = text; break;
        case 18: case 19: case 20: KindNames[n - 18] = text; break;
        }
    }
}
