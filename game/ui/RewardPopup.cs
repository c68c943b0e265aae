using System.Collections;
using TovakEngine;

// The reward draw: a chest opens and one of four cards shows the reward.
public class RewardPopup : MonoBehaviour
{
    public AuiButton okButton;
    public SpriteView frameSprite;
    public SpriteView rewardPicture;
    public SpriteView[] cards = new SpriteView[4];
    public SpriteView resultSprite;
    public SpriteAnimator chestAnimator;
    public SpriteView chestSprite;
    public SpriteView glowSprite;
    public TextMesh promptText;
    public CampaignScene scene;
    public Material glowMaterial;
    public bool drawRunning;
    public float glowAlpha;
    public bool glowFading;

    // Music volumes are the settings' 0..100 over this, as the original tuning has it.
    public const float MusicDivisor = 100.9f;
    public const int CardCount = 4;
    public const float TurnStep = 0.03f;

    void Start()
    {
        Initialise();
    }

    public void Initialise()
    {
        if (okButton != null)
        {
            okButton.passPopupLock = true;
            okButton.onClick = OnOkButton;
        }
        SceneBase.RefreshTextFonts(transform);
    }

    static void Show(SpriteView sprite, bool show)
    {
        if (sprite != null)
            sprite.SetState(show);
    }

    public void Open()
    {
        gameObject.SetActiveRecursively(true);
        AuiButton.popupLock = true;
        Show(okButton, false);
        Show(frameSprite, false);
        Show(rewardPicture, false);
        if (cards != null)
            foreach (SpriteView card in cards)
                Show(card, false);
        Show(resultSprite, false);
        Show(chestAnimator, false);
        Show(glowSprite, true);
        Show(chestSprite, true);
        if (promptText != null)
            promptText.text = UIText.RewardPrompt;
        drawRunning = false;
        glowAlpha = 1f;
        glowFading = true;
        glowMaterial = null;
        if (glowSprite != null && glowSprite.transform.childCount > 0)
        {
            Renderer glow = glowSprite.transform.GetChild(0).renderer;
            if (glow != null)
                glowMaterial = glow.material;
        }
        if (scene != null)
        {
            AudioSource reward = scene.rewardMusic;
            if (reward != null)
            {
                reward.volume = DeviceProfile.musicVolume / MusicDivisor;
                DeviceProfile.musicSource = reward;
            }
            if (scene.mapMusic != null)
                scene.mapMusic.Pause();
            if (scene.townMusic != null)
                scene.townMusic.Pause();
            if (reward != null)
                reward.Play();
        }
        GameData.Calendar.paused = true;
        if (GameData.Home.homeFlag && scene != null && scene.input != null)
            scene.input.SetInputEnabled(false);
    }

    void Update()
    {
        Tick();
    }

    public static bool OnChest(Vector3 point)
    {
        return point.x >= -75f && point.x <= 70f && point.y >= -140f && point.y <= 38f;
    }

    public void Tick()
    {
        if (drawRunning)
            return;
        if (Input.GetMouseButtonDown(0) && okButton != null && okButton.camera != null)
        {
            Vector3 screen = Input.mousePosition;
            Vector3 point = okButton.camera.ScreenToWorldPoint(new Vector3(screen.x, screen.y, 0f));
            if (OnChest(point))
                StartCoroutine("OpeningRoutine");
        }
        if (glowMaterial == null)
            return;
        glowAlpha += (glowFading ? -1f : 1f) * Time.deltaTime;
        if (glowAlpha < 0f)
        {
            glowAlpha = 0f;
            glowFading = false;
        }
        else if (glowAlpha > 1f)
        {
            glowAlpha = 1f;
            glowFading = true;
        }
        glowMaterial.SetColor(GameLiterals.GlowColourProperty, new Color(1f, 1f, 1f, glowAlpha));
    }

    IEnumerator OpeningRoutine()
    {
        // Set before the first wait, so a second touch cannot start the draw again.
        drawRunning = true;
        Show(chestSprite, false);
        if (chestAnimator != null)
        {
            chestAnimator.SetState(true);
            chestAnimator.PlayFrom(0, false, true);
        }
        Show(glowSprite, false);
        yield return new WaitForSeconds(0.5f);
        Reveal();
    }

    // Slides from x + 1000 onto where the object stands now.
    static void SlideIn(SpriteView sprite, Vector3 offset, bool fromCentre, float speed, float delay)
    {
        var mover = (LinearMover)sprite.GetComponent(typeof(LinearMover));
        if (mover == null)
            return;
        Vector3 target = sprite.transform.localPosition;
        Vector3 start = target + offset;
        if (fromCentre)
            start.x = 0f;
        mover.targetPosition = target;
        mover.startPosition = start;
        sprite.transform.localPosition = start;
        mover.speed = speed;
        if (delay >= 0f)
            mover.delay = delay;
        mover.Begin();
    }

    public void Reveal()
    {
        if (promptText != null)
            promptText.text = "";
        if (rewardPicture != null)
        {
            SlideIn(rewardPicture, new Vector3(1000f, 0f, 0f), false, 8000f, -1f);
            rewardPicture.SetState(true);
        }
        StartCoroutine("CardRoutine");
    }

    // A row's weight is its rate for the first limit at or above the level, else 0.
    public static float Weight(EventPlan row, int level)
    {
        if (row == null || row.optionValues == null || row.optionRates == null)
            return 0f;
        int count = System.Math.Min(3, System.Math.Min(row.optionValues.Length, row.optionRates.Length));
        for (int j = 0; j < count; ++j)
            if (row.optionValues[j] >= level)
                return row.optionRates[j];
        return 0f;
    }

    // The tier of a draw of 0..99; draws past the weights' sum give the last row; -1 without rows.
    public static int DrawTier(EventPlan[] rows, int level, int draw)
    {
        if (rows == null || rows.Length == 0)
            return -1;
        float v = draw;
        for (int r = 0; r < rows.Length; ++r)
        {
            v -= Weight(rows[r], level);
            if (v <= 0f)
                return r;
        }
        return rows.Length - 1;
    }

    // The first tier + 1 faces win (at most all four), then shuffled by the scripts' generator.
    public static int[] Faces(int tier)
    {
        var faces = new[] { 1, 1, 1, 1 };
        int winners = System.Math.Min(tier + 1, CardCount);
        for (int k = 0; k < winners; ++k)
            faces[k] = 2;
        for (int k = 0; k < CardCount; ++k)
        {
            int j = Random.RandomRangeIntFront(0, CardCount);
            if (j != k)
            {
                int swap = faces[k];
                faces[k] = faces[j];
                faces[j] = swap;
            }
        }
        return faces;
    }

    SpriteView Card(int i)
    {
        return cards != null && i < cards.Length ? cards[i] : null;
    }

    static void Turn(SpriteView card, float angle)
    {
        if (card != null)
            card.transform.localRotation = Quaternion.Euler(0f, angle, 0f);
    }

    IEnumerator CardRoutine()
    {
        yield return new WaitForSeconds(0.5f);
        for (int i = 0; i < CardCount; ++i)
        {
            SpriteView card = Card(i);
            if (card == null)
                continue;
            SlideIn(card, new Vector3(0f, 400f, 0f), true, 6000f, 0.3f * i);
            card.SetState(true);
            card.Refresh(0);
        }
        yield return new WaitForSeconds(1f);

        // Without tier rows there is nothing to draw: every card keeps the losing face.
        EventPlan[] rows = EventScheduler.entries;
        int tier = -1;
        int[] faces = { 1, 1, 1, 1 };
        if (rows != null && rows.Length > 0)
        {
            tier = DrawTier(rows, GameData.Profile.level, Random.RandomRangeIntFront(0, 100));
            GameData.Texts.Select(tier);
            faces = Faces(tier);
        }

        for (int c = 0; c < CardCount; ++c)
        {
            SpriteView card = Card(c);
            float angle = 0f;
            for (int s = 0; s < 3; ++s)
            {
                yield return new WaitForSeconds(TurnStep);
                angle += 30f;
                Turn(card, angle);
            }
            angle += 180f;
            if (card != null)
                card.Refresh(faces[c]);
            for (int s = 0; s < 3; ++s)
            {
                yield return new WaitForSeconds(TurnStep);
                angle += 30f;
                Turn(card, angle);
            }
            Turn(card, 0f);
        }

        Show(okButton, true);
        Show(frameSprite, true);
        string[] results = { UIText.RewardResult0, UIText.RewardResult1, UIText.RewardResult2, UIText.RewardResult3 };
        if (promptText != null && tier >= 0 && tier < results.Length)
            promptText.text = results[tier];
        Show(resultSprite, true);
    }

    public void OnOkButton(AuiButton button)
    {
        Close();
        // Only a guide that exists clears the running flag again, so no guide, no flag.
        if (GameData.Home.homeFlag && scene != null && scene.firstRunGuide != null)
        {
            scene.guideRunning = true;
            scene.firstRunGuide.Open();
        }
    }

    // The scene closes every panel on its view changes: a popup that is not open leaves the music
    // and the clock as they are (it would otherwise resume a clock the pause menu holds).
    public void Close()
    {
        bool open = gameObject.active;
        gameObject.SetActiveRecursively(false);
        AuiButton.popupLock = false;
        if (!open)
            return;
        if (scene != null)
        {
            bool map = scene.worldMap != null && scene.worldMap.gameObject.active;
            AudioSource music = map ? scene.mapMusic : scene.townMusic;
            if (music != null)
            {
                music.volume = DeviceProfile.musicVolume / MusicDivisor;
                DeviceProfile.musicSource = music;
                music.Play();
            }
            if (scene.rewardMusic != null)
                scene.rewardMusic.Pause();
        }
        GameData.Calendar.paused = false;
    }
}
