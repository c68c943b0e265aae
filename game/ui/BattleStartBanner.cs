using System.Collections;
using TovakEngine;

// The banner that slides in at the start of a battle.
public class BattleStartBanner : MonoBehaviour
{
    public TextMesh bannerText;
    public LinearMover mover;
    public Vector3 homePosition;

    public const float Drop = 250f;
    public const float Speed = 500f;

    void Start()
    {
        Init();
    }

    public void Init()
    {
        DataRowA setup = GameData.Current;
        if (bannerText != null)
            bannerText.text = setup != null && setup.playerAttacks ? UIText.AttackBanner : UIText.DefendBanner;
        mover = (LinearMover)GetComponent(typeof(LinearMover));
        homePosition = transform.localPosition;
        Vector3 below = homePosition - new Vector3(0f, Drop, 0f);
        // Waits below its place rather than at it, so it does not jump down when the move begins.
        transform.localPosition = below;
        Move(below, homePosition, 0.5f);
        StartCoroutine("HoldRoutine");
        SceneBase.RefreshTextFonts(transform);
    }

    void Move(Vector3 from, Vector3 to, float delay)
    {
        if (mover == null)
            return;
        mover.startPosition = from;
        mover.targetPosition = to;
        mover.speed = Speed;
        mover.delay = delay;
        mover.Begin();
    }

    IEnumerator HoldRoutine()
    {
        yield return new WaitForSeconds(3f);
        Move(homePosition, homePosition - new Vector3(0f, Drop, 0f), 0f);
        StartCoroutine("RemoveRoutine");
    }

    IEnumerator RemoveRoutine()
    {
        yield return new WaitForSeconds(0.5f);
        Destroy(gameObject);
    }
}
