// The small records of the game data: the current battle set-up (A), the fixed balance rows (B),
// the level rows (C), the three two-integer rows (D), the one-integer rows (E) and the two-integer
// rows (F). Plain fields; their readers give them meaning.
public class DataRowA
{
    public TroopInfo attacker;
    public TroopInfo defender;
    public int[] attackTroops = new int[5];
    public int[] defendTroops = new int[5];
    public bool playerAttacks;
    // The battle's own state: a battle has ended and waits for the map, and its outcome.
    public bool returnPending;
    public bool won;

    public DataRowA() { }
}

// Rating and gems, then kill, level and base experience and kill, level and base money.
public class DataRowB
{
    public int A;
    public int B;
    public float F0;
    public float F1;
    public float F2;
    public float F3;
    public float F4;
    public float F5;
}

public class DataRowC
{
    public int levelNumber;
    public int experienceToNext;
    public int pointsBonus;
}

// Amount and price.
public class DataRowD
{
    public int A;
    public int B;
}

public class DataRowE
{
    public int value;
}

public class DataRowF
{
    public int A;
    public int B;
}
