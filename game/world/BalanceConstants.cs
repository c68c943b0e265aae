// The balance constants table. Its columns come with the constants.
public class BalanceConstants
{
    public void Load() { }
}
