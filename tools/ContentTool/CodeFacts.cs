using System;
using System.Reflection;

// What the game's code keeps that its tables must agree with, read from the game assembly
// itself: the unit builder's type ids by prefab slot (its builds and the strength pass read the
// unit table by position), the stage condition names (an unknown one silently becomes the
// first kind) and the skill panels' tabs of skill ids (each one indexes the skill table).
public sealed class CodeFacts
{
    public int[] unitTypeIds;
    public int[] kindThreeTypeIds;
    public string[] stageConditionNames;
    public int[][] skillCategoryIds;

    // Null, with the reason, when the assembly or one of its members cannot be read.
    public static CodeFacts Load(string assemblyPath, out string failure)
    {
        failure = null;
        try
        {
            Assembly game = Assembly.LoadFrom(assemblyPath);
            Type builder = game.GetType("UnitBuilder", true);
            Type conditions = game.GetType("StageConditionKind", true);
            Type skills = game.GetType("SkillTable", true);
            var facts = new CodeFacts {
                unitTypeIds = (int[])builder.GetField("UnitTypeIds").GetValue(null),
                kindThreeTypeIds = (int[])builder.GetField("KindThreeTypeIds").GetValue(null),
                stageConditionNames = Enum.GetNames(conditions),
                skillCategoryIds = (int[][])skills.GetField("CategoryIds").GetValue(null),
            };
            if (facts.unitTypeIds == null || facts.kindThreeTypeIds == null)
                throw new InvalidOperationException("the unit builder holds no type ids");
            if (facts.skillCategoryIds == null)
                throw new InvalidOperationException("the skill table holds no tabs of skill ids");
            return facts;
        }
        catch (Exception e)
        {
            failure = assemblyPath + ": line 0: cannot read the game's code: " + e.GetType().Name + ": " + e.Message;
            return null;
        }
    }
}
