using TovakEngine;

// The question the town's gem offers ask when gems are short: yes leaves the town for the map view
// and opens the scene's gem store.
public static class GemStoreQuestion
{
    public static void Ask(MsgButtonCallback answer)
    {
        SceneBase.ShowMessageButtons(UIText.NotEnoughGems, 0,
                                     new[] { MessageView.MsgButton.Button0, MessageView.MsgButton.Button1 }, answer);
    }

    // After the asking panel has closed.
    public static void OpenStore(CampaignScene scene)
    {
        if (scene == null)
            return;
        scene.ReturnToMainView();
        if (scene.currencyStore != null)
            scene.currencyStore.Open();
    }
}
