using System.Collections;
using System.Collections.Generic;
using TovakEngine;

// One unit in a battle: its working numbers, state, target and movement, driving its model by
// actions. State changes wait as a pending state until a move arrives, a one-shot clip ends or
// the model may be interrupted, so a running clip finishes before the next state starts.
public class BattleUnit : MonoBehaviour
{
    public const int Idle = 0;
    public const int Ready = 1;
    public const int Moving = 2;
    public const int Attacking = 3;
    public const int KnockedBack = 4;
    public const int Dead = 5;
    const int kHaltAction = 7;
    // Stops a move this far in front of a wall: a ray cast from on its surface may pass through.
    const float kWallSkin = 0.01f;
    const float kRestAfterHitSeconds = 10f;
    const float kApproachWait = 0.2f;
    const float kReachWait = 0.5f;
    const string kChaseRoutine = "ChaseRoutine";
    const string kAttackRoutine = "AttackRoutine";
    const string kHitRecoveryRoutine = "HitRecoveryRoutine";

    static int s_Serials;

    public Collider groundCollider;
    public object battleRef;
    public List<Collider> targetColliders;
    public UnitCharactorCallback engageCallback;
    public Transform cachedTransform;
    public UnitCharactor model;
    public BattleUnit target;
    public BattleUnit lastAttacker;
    public SkillEntry pendingSkill;
    public SkillEntry currentSkill;
    public EffectAnimator effects;
    public UnitStats stats = new UnitStats();
    public int state;
    public new bool active = true;
    public int serial;
    public bool isPlayerSide;
    public int targetSerial;
    public Vector3 destination;
    public Vector3 velocity;
    public Vector3 moveCursor;
    public bool engaged;
    public bool moving;
    public bool dead;
    public bool sceneFlag = true;
    public bool autoAttack = true;
    public bool statePending;
    public int side;
    public bool flagD;
    public int troopSlot;
    public int nextWeaponKind;
    public int nextPartId;
    public Vector3 moveTarget;
    public float moveSpeedArg;
    public bool faceMove;
    public int moveVariantArg;
    public int nextState;
    public int nextAttackType;
    public int nextAttackVariant;
    public int weaponKind;
    public int partId;
    public float attack = 80.0f;
    public float defence;
    public float moveSpeedNow;
    public float remainingDistance;
    public float lastHitTime;
    public float slowedSpeed;

    // The record a set-up gives this unit. Looked up before anything changes, so a unit id
    // outside its dictionary raises with the unit as it was.
    UnitStats StatsFor(UnitStats given)
    {
        if (model.isStructure)
            return new UnitStats();
        switch (model.kind)
        {
            case 3: return GameData.UnitsA.GetEntry(model.id).Clone();
            case 1: return GameData.UnitsB.GetEntry(model.id).Clone();
            case 4: return given;
            case 0: return given ?? GameData.Profile;
            default: return stats;
        }
    }

    public void Setup(UnitStats given)
    {
        UnitStats chosen = StatsFor(given) ?? new UnitStats();
        serial = ++s_Serials;
        cachedTransform = transform;
        active = true;
        engaged = false;
        moving = false;
        dead = false;
        flagD = false;
        lastAttacker = null;
        slowedSpeed = 0f;
        model.selectable = true;
        model.flagB = false;
        Collider own = collider;
        if (own != null)
            own.enabled = true;
        state = Idle;
        ClearTarget();
        stats = chosen;
        if (!model.isStructure)
        {
            stats.life = stats.GetMaxLife();
            stats.energy = stats.GetMaxEnergy();
            attack = stats.GetAttack();
            defence = stats.GetDefence();
            model.walkSpeed = 5f * stats.moveSpeed;
        }
        lastHitTime = -1000f;
        currentSkill = null;
        nextAttackType = 0;
        nextAttackVariant = 0;
        Stop();
    }

    public void SetLocalPosition(float x, float y, float z)
    {
        transform.localPosition = new Vector3(x, y, z);
    }

    public void SetFacing(float yaw)
    {
        transform.localRotation = Quaternion.Euler(0f, yaw, 0f);
    }

    public void LookAtPoint(Vector3 point)
    {
        Vector3 difference = point - transform.position;
        if (difference != Vector3.zero)
            transform.rotation = Quaternion.LookRotation(difference);
    }

    public void ClearTarget()
    {
        SetTarget(null, null);
    }

    public void SetTarget(UnitCharactor targetModel, UnitCharactorCallback callback)
    {
        Engage(targetModel != null ? targetModel.owner : null, callback);
    }

    public void Engage(BattleUnit unit, UnitCharactorCallback callback)
    {
        if (!model.canAct)
            return;
        if (unit == null)
        {
            targetSerial = -1;
            target = null;
            engaged = false;
            engageCallback = null;
            return;
        }
        target = unit;
        targetSerial = unit.serial;
        engaged = true;
        LookAtPoint(unit.transform.position);
        engageCallback = callback;
        StopCoroutine(kChaseRoutine);
        StartCoroutine(kChaseRoutine);
    }

    public void SetMoveSpeed(float speed)
    {
        moveSpeedNow = speed;
        velocity = velocity.normalized * speed;
    }

    void RequestState(int next)
    {
        nextState = next;
        statePending = true;
    }

    bool ModelMayChange()
    {
        return model.IsInterruptible() || model.IsWalking();
    }

    public void ChooseRestState()
    {
        RequestState(Time.timeSinceLevelLoad - lastHitTime < kRestAfterHitSeconds ? Ready : Idle);
    }

    public void Stop()
    {
        if (!active)
            return;
        ClearTarget();
        engaged = false;
        moving = false;
        StopAllCoroutines();
        model.SetAction(Idle);
    }

    void RequestMove(Vector3 point, float speed, bool face, int variant)
    {
        if (!model.canMove)
            return;
        moveTarget = point;
        moveSpeedArg = speed;
        faceMove = face;
        moveVariantArg = variant;
        RequestState(Moving);
        if (ModelMayChange())
            ApplyPendingState();
    }

    public void RunTo(Vector3 point, bool face)
    {
        RequestMove(point, model.runSpeed, face, 1);
    }

    public void MoveTo(Vector3 point)
    {
        RequestMove(point, model.walkSpeed, true, 2);
    }

    // The equipment now while the model may change it, else at the next applied state.
    public void SetAction(int kind, int part)
    {
        nextWeaponKind = kind;
        nextPartId = part;
        if (kind == weaponKind && part == partId)
            return;
        if (kind >= 1 && kind <= 3)
            stats.weaponSlot = kind - 1;
        attack = stats.GetAttack();
        defence = stats.GetDefence();
        if (ModelMayChange())
        {
            weaponKind = kind;
            partId = part;
            model.SetEquipment(kind, part);
        }
    }

    public void Attack()
    {
        StartAttack(null);
    }

    public void StartAttack(SkillEntry skill)
    {
        if (!model.canAct || weaponKind == 0)
            return;
        if ((model.kind == 1 || model.kind == 3 || model.kind == 4) && target == null)
            return;
        lastHitTime = Time.timeSinceLevelLoad;
        pendingSkill = skill;
        RequestState(Attacking);
        if (ModelMayChange() || skill != null)
        {
            moving = false;
            state = Attacking;
            ApplyPendingState();
        }
    }

    public void HaltWithAction7()
    {
        if (model.kind == 0 || !active)
            return;
        ClearTarget();
        engaged = false;
        moving = false;
        StopAllCoroutines();
        model.SetAction(kHaltAction);
    }

    public void OnClipFinished()
    {
        ApplyPendingState();
    }

    void Restart(string routine)
    {
        StopCoroutine(routine);
        StartCoroutine(routine);
    }

    public void ApplyPendingState()
    {
        if (dead || !statePending)
            return;
        statePending = false;
        state = nextState;
        if (weaponKind != nextWeaponKind || partId != nextPartId)
        {
            weaponKind = nextWeaponKind;
            partId = nextPartId;
            model.SetEquipment(weaponKind, partId);
        }
        if (state == Moving)
        {
            StartMove(moveTarget, faceMove, moveSpeedArg);
            model.SetMoveVariant(moveVariantArg);
            ChooseRestState();
        }
        else if (state == Attacking)
        {
            model.SetAttack(nextAttackType, nextAttackVariant);
            currentSkill = pendingSkill;
            if (nextAttackType == 1)
            {
                nextAttackType = 0;
                nextAttackVariant = 0;
            }
            RequestState(Ready);
            Restart(kAttackRoutine);
        }
        else if (state == KnockedBack)
        {
            RequestState(Ready);
            Restart(kHitRecoveryRoutine);
        }
        model.SetAction(state);
    }

    public void StartMove(Vector3 point, bool face, float speed)
    {
        if (!model.canMove)
            return;
        destination = point;
        moveCursor = transform.localPosition;
        moveSpeedNow = slowedSpeed > 0f ? slowedSpeed : speed;
        Vector3 flat = destination - moveCursor;
        flat.y = 0f;
        velocity = flat.normalized * moveSpeedNow;
        remainingDistance = Vector3.Distance(moveCursor, destination);
        if (face)
            LookAtPoint(destination);
        moving = true;
    }

    void Update()
    {
        UpdateMovement();
    }

    public void UpdateMovement()
    {
        if (!active || !moving)
            return;
        Transform own = cachedTransform != null ? cachedTransform : transform;
        Vector3 from = own.localPosition;
        float frame = Time.deltaTime;
        moveCursor = from + velocity * frame;
        remainingDistance -= moveSpeedNow * frame;
        if (remainingDistance <= 0f)
        {
            if (remainingDistance < 0f)
                moveCursor += velocity.normalized * remainingDistance;
            moving = false;
        }
        Vector3 step = moveCursor - from;
        float length = step.magnitude;
        if (length != 0f)
        {
            RaycastHit[] hits = Physics.RaycastAll(from, step, length, LayerConstants.Layer1);
            if (hits.Length > 0)
            {
                float nearest = hits[0].distance;
                foreach (RaycastHit hit in hits)
                    nearest = Mathf.Min(nearest, hit.distance);
                moveCursor = from + step * (Mathf.Max(nearest - kWallSkin, 0f) / length);
            }
        }
        own.localPosition = moveCursor;
        if (!moving)
            ApplyPendingState();
    }

    bool TargetGone(BattleUnit unit)
    {
        return unit == null || !unit.active || unit.dead || unit.serial != targetSerial;
    }

    IEnumerator ChaseRoutine()
    {
        while (engaged)
        {
            BattleUnit chased = target;
            if (TargetGone(chased))
            {
                ClearTarget();
                yield break;
            }
            Vector3 at = chased.transform.position;
            Vector3 own = transform.position;
            float d = Vector3.Distance(at, own);
            float range = model.footprint + chased.model.footprint * 1.07f;
            if (chased.model.kind == 2)
                range += 0.5f;
            else if (chased.side == side)
                range += 0.3f;
            LookAtPoint(at);
            bool approach = range < d ||
                            (chased.model.isStructure && d >= range && at.x + 2f * model.footprint < own.x);
            if (approach)
            {
                if (!(state == Moving && destination.x == at.x && destination.y == at.y && destination.z == at.z))
                    MoveTo(at);
                yield return new WaitForSeconds(kApproachWait);
                continue;
            }
            if (moving)
            {
                ChooseRestState();
                if (ModelMayChange())
                {
                    moving = false;
                    ApplyPendingState();
                }
            }
            if (engageCallback != null)
                engageCallback(chased.model);
            if (chased.side != side && autoAttack && state != Attacking)
                Attack();
            if (chased.model.kind == 2)
            {
                engaged = false;
                yield break;
            }
            yield return new WaitForSeconds(kReachWait);
        }
    }

    // The strikes of an attack and the recovery from a knock-back come with unit combat.
    IEnumerator AttackRoutine()
    {
        yield break;
    }

    IEnumerator HitRecoveryRoutine()
    {
        yield break;
    }
}
