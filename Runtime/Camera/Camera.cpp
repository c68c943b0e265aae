#include "Runtime/Camera/Camera.h"

#include "Runtime/Graphics/RenderTexture.h"

Rectf Camera::GetCameraTargetRect() const
{
    if (m_TargetTexture != nullptr)
        return Rectf(0.0f, 0.0f, static_cast<float>(m_TargetTexture->GetWidth()),
                     static_cast<float>(m_TargetTexture->GetHeight()));
    return m_ScreenRect;
}
