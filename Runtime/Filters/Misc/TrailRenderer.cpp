/*
 * Records the object's world positions as it moves, drops them by age and draws the rest as a line
 * strip. UpdateRenderer maintains the points, their times and the self-destruction state, using
 * the flag set by the transform message; Render copies the points and draws them. Both write
 * m_TrailBounds: an update grows it to take in the newest point, and a successful draw replaces it
 * with the padded box of the strip. UpdateTransformInfo derives the world and local boxes from it.
 */
#include "Runtime/Filters/Misc/TrailRenderer.h"

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Serialize/ObjectTransfer.h"

#include <algorithm>

namespace
{
// Long overdue: the destruction runs at the next delayed-call pass.
constexpr float kAutodestructDelay = -100.0f;

void OnTransformChangedMessage(Tovak::Component* receiver, int, MessageData&)
{
    static_cast<TrailRenderer*>(receiver)->TransformMoved();
}

float CurrentTime()
{
    // Without a time manager the time is 0.
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f;
}
} // namespace

TrailRenderer::TrailRenderer(MemoryLabel label, ObjectCreationMode mode) : Renderer(kRendererTrail, label, mode) {}

TrailRenderer::~TrailRenderer() = default;

template <class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_Time, "m_Time", 2048);
    transfer.Transfer(m_Parameters.startWidth, "m_StartWidth", 2048);
    transfer.Transfer(m_Parameters.endWidth, "m_EndWidth", 2048);
    transfer.Transfer(m_Colors, "m_Colors", 2048);
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    // The three-valued state is stored as a bare on/off flag, so whether a trail has already run
    // long is not saved.
    bool autodestruct = m_Autodestruct != 0;
    transfer.Transfer(autodestruct, "m_Autodestruct");
    if (transfer.IsReading())
    {
        // A trail that has already run long keeps its state.
        if (!autodestruct)
            m_Autodestruct = 0;
        else if (m_Autodestruct == 0)
            m_Autodestruct = 1;
    }
}

IMPLEMENT_OBJECT_SERIALIZE(TrailRenderer)

void TrailRenderer::ResetDefaults()
{
    Super::ResetDefaults();
    // Keys 0 to 3 are opaque white and key 4 is white with zero alpha, so the trail fades out at
    // its oldest end.
    for (int key = 0; key < 4; ++key)
        m_Colors.m_Color[key] = ColorRGBA32(255, 255, 255, 255);
    m_Colors.m_Color[4] = ColorRGBA32(255, 255, 255, 0);
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    // Set so that the next update records a starting point even if the object has not moved.
    m_TransformMoved = true;
    m_Points.clear();
    m_PointTimes.clear();
}

void TrailRenderer::UpdateRenderer()
{
    Super::UpdateRenderer();
    const float now = CurrentTime();
    // The oldest point is at the back, so the loop can stop at the first one still young enough.
    // With m_Time 5, a point recorded at 2 goes once the time passes 7. Both deques must be popped
    // together to stay paired.
    while (!m_PointTimes.empty() && m_PointTimes.back() + m_Time < now)
    {
        m_PointTimes.pop_back();
        m_Points.pop_back();
    }
    Tovak::GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    if (m_TransformMoved && transform != nullptr)
    {
        const Vector3f position = transform->GetPosition();
        // Compares squared distances to avoid a root: a minimum of 0.1 asks for more than 0.01. An
        // empty trail takes the position regardless, so front() below always has a point.
        if (m_Points.empty() ||
            SqrMagnitude(m_Points.front() - position) > m_MinVertexDistance * m_MinVertexDistance)
        {
            m_Points.push_front(position);
            m_PointTimes.push_front(now);
        }
        MinMaxAABB bounds(m_TrailBounds);
        bounds.Encapsulate(m_Points.front());
        m_TrailBounds = bounds.ToAABB();
    }
    SetTransformDirty();
    // Self-destruction needs a trail that first had more than two points (state 2) and then shrank
    // to two or fewer. A new trail in state 1 is therefore not destroyed before it has grown.
    if (m_Points.size() > 2)
    {
        if (m_Autodestruct != 0)
            m_Autodestruct = 2;
    }
    else if (m_Autodestruct == 2 && IsWorldPlaying() && gameObject != nullptr)
        ScheduleDelayedDestroy(gameObject, kAutodestructDelay);
    // Queued again on every update, because points age even while the object stands still.
    SetInPendingUpdateList(true);
    m_TransformMoved = false;
}

void TrailRenderer::UpdateTransformInfo()
{
    Tovak::GameObject* gameObject = GetGameObject();
    Transform* transform = gameObject != nullptr ? gameObject->QueryComponent<Transform>() : nullptr;
    TransformInfo& info = m_TransformInfo;
    info.invScale = 1.0f;
    // The points are world positions, so the trail's box is already in world space and only the
    // local box needs the inverse transform.
    info.worldAABB = m_TrailBounds;
    if (transform == nullptr)
    {
        info.worldMatrix.SetIdentity();
        info.transformType = 0;
        info.localAABB = m_TrailBounds;
        return;
    }
    info.transformType = transform->CalculateTransformMatrix(info.worldMatrix);
    info.localAABB = InverseTransformAABB(m_TrailBounds, transform->GetPosition(), transform->GetRotation());
}

void TrailRenderer::Render(int /*subsetIndex*/, const ChannelAssigns& channels)
{
    const int count = static_cast<int>(m_Points.size());
    if (count < 2)
        return;
    LinePointBuffer buffer(count);
    Vector3f* points = buffer.Data();
    // Works on a copy, so moving the first point to the object's current position leaves the
    // recorded one untouched.
    std::copy(m_Points.begin(), m_Points.end(), points);
    // The strip always starts at the object, even between recorded points.
    if (Tovak::GameObject* gameObject = GetGameObject())
        if (Transform* transform = gameObject->QueryComponent<Transform>())
            points[0] = transform->GetPosition();

    MinMaxAABB built;
    built.Init();
    // Points at a local variable, so it has to be cleared again before this method returns.
    m_Parameters.bounds = &built;
    m_Parameters.colorGradient = m_Colors.m_Color;
    const bool drawn = DrawLineStrip(*this, m_Parameters, points, count, channels);
    m_Parameters.bounds = nullptr;
    m_Parameters.colorGradient = nullptr;
    if (!drawn)
        return;
    const float pad = std::max(m_Parameters.startWidth, m_Parameters.endWidth);
    // Padded on every side by the larger width: widths of 1 and 0.5 add 1. If nothing was drawn,
    // the earlier bounds stay.
    m_TrailBounds = AABB(built.GetCenter(), built.GetExtent() + Vector3f(pad, pad, pad));
}

void RegisterTrailRendererClass()
{
    RegisterClassAfterBase<TrailRenderer>(&RegisterRendererClass, false);
}

void InitializeTrailRendererClass()
{
    // Registered under TrailRenderer's class ID, which is what makes the cast in
    // OnTransformChangedMessage valid.
    RegisterMessageCallback(TrailRenderer::GetClassIDStatic(), kOnTransformChanged, &OnTransformChangedMessage);
}

void RegisterTrailRendererCallbacks()
{
    RegisterClassCallbacks(TrailRenderer::GetClassIDStatic(), &RegisterTrailRendererClass,
                           &InitializeTrailRendererClass, nullptr);
}
