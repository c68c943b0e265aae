// The balance constants. The table's keys and the other constants come with the balance constants.
public class BalanceConstants
{
    public float incomePeriodDays = 30.0f;
    public int conditionPeriodDays = 5;
    // Minutes of one energy regeneration interval.
    public int dailyValue = 10;

    public void Load() { }
}
