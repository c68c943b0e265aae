// The small records of the game data: the current battle set-up (A), the fixed balance rows (B),
// the level rows (C), the three two-integer rows (D), the one-integer rows (E) and the two-integer
// rows (F). Their fields come with the profile and battle issues that read them.
public class DataRowA { }
public class DataRowB { }
public class DataRowC { }
public class DataRowD { }
public class DataRowE
{
    public int value;
}
public class DataRowF { }
