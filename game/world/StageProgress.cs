// The current stage (order) progress. Its stage table, reset and saved values come with the stages.
public class StageProgress
{
    public void LoadStageInfoTable() { }
    public void Init() { }
    public void Save() { }
    public void Restore() { }
}
