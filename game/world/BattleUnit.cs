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
    const string kRemovalRoutine = "RemovalRoutine";
    const string kDefenceTimer = "DefenceTimer";
    const string kSlowTimer = "SlowTimer";
    const string kSkillTimer = "SkillTimer";
    const int kEffectDamage = 0;
    const int kEffectHeal = 1;
    const int kEffectBuff = 2;
    const int kEffectDash = 3;
    const float kKnockBackForce = 600f;
    const float kDashSpeed = 40.0f;
    const float kDeathSlide = 2.0f;
    const float kDeathSlideSpeed = 7.0f;
    const int kLevelUpSound = 34;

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

    void Restart(string routine, float duration)
    {
        StopCoroutine(routine);
        StartCoroutine(routine, duration);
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

    // The unit's effect player, looked up on first use; none on units without effects.
    public EffectAnimator Effects()
    {
        if (effects == null)
            effects = (EffectAnimator)GetComponent(typeof(EffectAnimator));
        return effects;
    }

    // Heard by a demo or a test; none in the game.
    public static BattleLog Log;

    IEnumerator AttackRoutine()
    {
        int type = model.GetAttackType();
        int variant = model.GetAttackVariant();
        float[] hitTimes = CurveTables.Lookup(model.kind, model.id, model.weaponKind, type, variant);
        float bonus = 0f;
        float reach = 1.0f;
        float halfAngle = 0f;
        bool ranged = false;
        if (stats.ranged)
        {
            ranged = true;
            reach = stats.attackRange;
            halfAngle = stats.attackAngle;
        }
        SkillEntry skill = currentSkill;
        if (skill == null)
        {
            if (model.weaponKind == 3)
            {
                ranged = true;
                reach = 3.0f * model.footprint;
                halfAngle = 90.0f;
            }
        }
        else
        {
            ranged = skill.Col8;
            bonus = skill.Col4;
            reach = skill.Col7;
            halfAngle = skill.Col9 * 0.5f;
        }
        int effect = kEffectDamage;
        if (type == 1)
        {
            int code = 5 * (model.weaponKind - 1) + variant;
            effect = code == 1 ? kEffectHeal : code == 3 ? kEffectBuff : code == 6 ? kEffectDash : kEffectDamage;
            if (isPlayerSide && Effects() != null)
                effects.PlayA(code);
        }
        // The tables may hand out shared arrays: the waits are a copy.
        var waits = (float[])hitTimes.Clone();
        for (int i = waits.Length - 1; i >= 1; --i)
            waits[i] -= waits[i - 1];
        bool critical = isPlayerSide && type == 0 && Random.Range(0, 100) < stats.GetCritical();
        int last = waits.Length - 1;
        for (int i = 0; i < waits.Length; ++i)
        {
            yield return new WaitForSeconds(waits[i]);
            if (type != 1 && TargetGone(target))
                yield break;
            if (effect == kEffectDash)
            {
                if (skill != null)
                    Dash(skill.Col7);
                continue;
            }
            float damage = (float)(attack + bonus + stats.baseSkill / 3.0);
            bool knockBack = skill != null && skill.Col11 && i == last;
            Vector3 own = transform.position;
            if (effect == kEffectDamage && engaged && target != null)
                StrikeTarget(own, damage, knockBack, critical, i == last, ranged, reach);
            if (effect == kEffectHeal && skill != null)
                Heal(skill.Col5);
            if (effect == kEffectBuff && skill != null)
            {
                BuffDefence(skill.Col6, skill.Col15);
                Restart(kSkillTimer, skill.Col15);
            }
            if (ranged)
                StrikeArea(own, damage, knockBack, critical, effect, skill, reach, halfAngle);
        }
    }

    void StrikeTarget(Vector3 own, float damage, bool knockBack, bool critical, bool lastHit, bool ranged, float reach)
    {
        BattleUnit struck = target;
        float d = Vector3.Distance(own, struck.transform.position);
        float hitReach = ranged ? reach : (model.footprint + struck.model.footprint) * 1.4f;
        if (hitReach < d)
            return;
        bool killed;
        struck.TakeHit(this, own, own, damage, false, knockBack, critical, out killed);
        if (!killed)
            return;
        ClearTarget();
        if (!isPlayerSide || !lastHit || model.builder == null)
            return;
        foreach (UnitCharactor next in model.builder.NearestOfKind(own, 1))
        {
            BattleUnit unit = next.owner;
            if (unit == null || !unit.active || unit.dead)
                continue;
            SetTarget(next, null);
            var input = (BattleInput)model.builder.GetComponent(typeof(BattleInput));
            if (input != null)
                input.SelectTarget(next);
            if (Log != null)
                Log.TargetChosen(serial, unit.serial);
            break;
        }
    }

    // Units of the other side in the cone (damage), or of the own side that are no structures
    // (heal, buff), in the builder's order; the target only through the direct strike.
    void StrikeArea(Vector3 own, float damage, bool knockBack, bool critical, int effect, SkillEntry skill, float reach,
                    float halfAngle)
    {
        if (model.builder == null)
            return;
        float yaw = transform.rotation.eulerAngles.y;
        foreach (UnitCharactor other in model.builder.models.ToArray())
        {
            if (other == null || other == model || (target != null && other == target.model))
                continue;
            BattleUnit unit = other.owner;
            if (unit == null)
                continue;
            if (effect == kEffectDamage && unit.side == side)
                continue;
            if ((effect == kEffectHeal || effect == kEffectBuff) && (unit.side != side || other.isStructure))
                continue;
            Vector3 at = unit.transform.position;
            if (Vector3.Distance(own, at) > reach)
                continue;
            int difference = Mathf.Abs((int)(Quaternion.LookRotation(at - own).eulerAngles.y - yaw));
            if (difference > 180)
                difference = 360 - difference;
            if (difference > halfAngle)
                continue;
            if (effect == kEffectDamage)
            {
                bool killed;
                unit.TakeHit(this, own, own, damage, false, knockBack, critical, out killed);
            }
            else if (effect == kEffectHeal)
                unit.Heal(skill.Col5);
            else
                unit.BuffDefence(skill.Col6, skill.Col15);
        }
    }

    static float Top(BattleUnit unit)
    {
        Collider own = unit.collider;
        return own != null ? own.bounds.max.y : 0f;
    }

    public void TakeHit(BattleUnit attacker, Vector3 point, Vector3 second, float damage, bool forceKnockBack,
                        bool knockBack, bool critical, out bool killed)
    {
        killed = false;
        if (dead)
        {
            killed = true;
            return;
        }
        if (!model.canBeHit)
            return;
        if (critical)
        {
            damage = (float)(damage * 1.5);
            knockBack = true;
        }
        lastHitTime = Time.timeSinceLevelLoad;
        model.PlayHitSound();
        if (forceKnockBack || knockBack)
        {
            Vector3 source = attacker != null ? attacker.transform.position : point;
            Vector3 away = transform.position - source;
            away.y = 0f;
            Rigidbody body = rigidbody;
            if (body != null)
                body.AddForceAtPosition(away.normalized * 5f * kKnockBackForce, source);
            lastAttacker = attacker;
            RequestState(KnockedBack);
            ApplyPendingState();
        }
        float dealt = Mathf.Max(damage - defence, 1f);
        // Without a battle record no troop fights itself.
        DataRowA battle = GameData.Current;
        if (battle != null && side == 0 && battle.attacker != null && battle.attacker == battle.defender)
            dealt = 0f;
        stats.life = (float)(stats.life - dealt);
        if (stats.life < 0f)
            dealt = (float)(dealt + stats.life);
        ShowDamage(attacker, dealt, critical);
        if (Log != null)
            Log.Hit(attacker != null ? attacker.serial : -1, serial, dealt, Mathf.Max(stats.life, 0f));
        if (stats.life <= 0f)
        {
            stats.life = 0f;
            killed = true;
            Die(point);
        }
        else if (attacker != null)
            Retarget(attacker);
        if (attacker != null && attacker.isPlayerSide)
            GiveExperience(attacker, dealt);
    }

    void ShowDamage(BattleUnit attacker, float dealt, bool critical)
    {
        DeployBoard board = DeployBoard.instance;
        if (board == null)
            return;
        string text = GameLiterals.DamagePrefix + Mathf.Max(1, (int)dealt);
        Vector3 at = transform.position;
        if (attacker != null && attacker.isPlayerSide)
        {
            at.y = transform.position.y + Top(this);
            float low = Top(attacker) + 1f;
            if (low < at.y)
                at.y = low;
            board.ShowLargeText(at, text, critical);
        }
        if (isPlayerSide)
        {
            at.y = transform.position.y + Top(this);
            board.ShowSmallText(at, text);
        }
    }

    void Retarget(BattleUnit attacker)
    {
        if (isPlayerSide && (moving || target != null || state == Attacking))
            return;
        if (target == null)
            Engage(attacker, null);
        else if (Vector3.Distance(transform.position, attacker.transform.position) <
                 Vector3.Distance(transform.position, target.transform.position))
            Engage(attacker, null);
    }

    // A unit of no life (a structure's default record) is worth the least, never NaN.
    void GiveExperience(BattleUnit attacker, float dealt)
    {
        int maxLife = stats.GetMaxLife();
        float x = 1.0f;
        if (maxLife > 0)
            x = Mathf.Max(1.0f, (float)(((stats.level + 5) * (stats.lifeGrowth / 2.0) + stats.level) * dealt / maxLife));
        bool levelled;
        GameData.AddExperience(GameData.Profile, x, out levelled);
        if (Log != null)
            Log.Experience(x, levelled);
        if (!levelled)
            return;
        if (attacker.Effects() != null)
            attacker.effects.PlayB(1);
        GameData.Sounds.PlayByIndex(kLevelUpSound, Vector3.zero);
        if (DeployBoard.instance != null)
            DeployBoard.instance.RefreshLevel();
    }

    public void Heal(float amount)
    {
        if (dead)
            return;
        stats.life = Mathf.Min((float)(stats.life + amount), stats.GetMaxLife());
        if (DeployBoard.instance != null)
            DeployBoard.instance.ShowHitMarker(transform, Top(this));
    }

    public void BuffDefence(float amount, float duration)
    {
        if (dead)
            return;
        defence = (float)(stats.GetDefence() + amount);
        if (DeployBoard.instance != null)
            DeployBoard.instance.ShowLoopMarker(transform, Top(this));
        Restart(kDefenceTimer, duration);
    }

    public void Slow(float percent, float duration)
    {
        if (dead)
            return;
        slowedSpeed = (float)(model.walkSpeed * (100 - percent) / 100);
        SetMoveSpeed(slowedSpeed);
        Restart(kSlowTimer, duration);
    }

    public void Dash(float distance)
    {
        if (rigidbody == null)
            return;
        Vector3 forward = (transform.rotation * Vector3.forward).normalized;
        float length = distance;
        foreach (RaycastHit hit in Physics.RaycastAll(transform.position, forward, distance, LayerConstants.Layer1))
            if (hit.distance < length)
                length = hit.distance;
        // Short of the wall as a walk stops: a move ending on its surface may pass it next time.
        if (length < distance)
            length = Mathf.Max(length - kWallSkin, 0f);
        StartMove(transform.position + transform.rotation * new Vector3(0f, 0f, length), false, kDashSpeed);
    }

    public void Die(Vector3 point)
    {
        if (dead)
            return;
        if (model.kind != 0 && GameBootstrap.battleField != null)
            GameBootstrap.battleField.OnTroopLost(model, side);
        RequestState(Dead);
        ApplyPendingState();
        if (!model.isStructure)
        {
            Vector3 own = transform.position;
            Vector3 away = (own - point).normalized * kDeathSlide;
            LookAtPoint(own + away);
            StartMove(own + away, false, kDeathSlideSpeed);
        }
        dead = true;
        Collider body = collider;
        if (body != null)
            body.enabled = false;
        StopAllCoroutines();
        model.PlayDeathSound();
        if (Log != null)
            Log.Died(serial, side);
        Restart(kRemovalRoutine);
    }

    IEnumerator HitRecoveryRoutine()
    {
        yield return new WaitForSeconds(1.0f);
        if (lastAttacker != null)
        {
            Engage(lastAttacker, null);
            lastAttacker = null;
        }
    }

    // Without its rival template a leader's body stays the template's default count.
    float RemovalDelay()
    {
        if (model.kind != 4)
            return 3.0f;
        RivalTemplate[] templates = RivalList.Templates;
        int id = model.id;
        RivalTemplate template = templates != null && id >= 0 && id < templates.Length ? templates[id] : null;
        return template != null ? template.countH : new RivalTemplate().countH;
    }

    IEnumerator RemovalRoutine()
    {
        yield return new WaitForSeconds(RemovalDelay());
        if (!isPlayerSide && !model.isStructure)
            gameObject.SetActiveRecursively(false);
        model.selectable = false;
        active = false;
        if (Log != null)
            Log.Removed(serial);
    }

    IEnumerator DefenceTimer(float duration)
    {
        yield return new WaitForSeconds(duration);
        if (!dead && active)
            defence = stats.GetDefence();
    }

    IEnumerator SlowTimer(float duration)
    {
        yield return new WaitForSeconds(duration);
        SetMoveSpeed(model.walkSpeed);
        slowedSpeed = 0f;
    }

    IEnumerator SkillTimer(float duration)
    {
        yield return new WaitForSeconds(duration);
        if (DeployBoard.instance != null)
            DeployBoard.instance.HideLoopMarkers();
    }
}
