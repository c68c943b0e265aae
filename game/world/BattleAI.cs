// The battle AI of one side. Its ticks come with the battle AI.
public class BattleAI
{
}
