#include "Runtime/Camera/Camera.h"

#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Graphics/RenderTexture.h"

Camera::Camera(MemoryLabel label, ObjectCreationMode mode) : Behaviour(label, mode)
{
}

void Camera::SetFov(float degrees)
{
    m_FieldOfView = degrees;
    m_ProjectionDirty = true;
    m_WorldToClipDirty = true;
}

void Camera::SetNear(float distance)
{
    m_NearClip = distance;
    m_ProjectionDirty = true;
    m_WorldToClipDirty = true;
}

void Camera::SetFar(float distance)
{
    m_FarClip = distance;
    m_ProjectionDirty = true;
    m_WorldToClipDirty = true;
}

Rectf Camera::GetCameraTargetRect() const
{
    if (m_TargetTexture != nullptr)
        return Rectf(0.0f, 0.0f, static_cast<float>(m_TargetTexture->GetWidth()),
                     static_cast<float>(m_TargetTexture->GetHeight()));
    return m_ScreenRect;
}

void RegisterCameraClass()
{
    RegisterClassAfterBase<Camera>(&RegisterBehaviourClass, false);
}

void RegisterCameraCallbacks()
{
    RegisterClassCallbacks(Camera::GetClassIDStatic(), &RegisterCameraClass, nullptr, nullptr);
}
