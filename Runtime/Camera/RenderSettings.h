#pragma once

// The fog mode of the scene (0 off, 1 linear, 2 exp, 3 exp2): the render settings' mode while
// scene fog is enabled, else 0. Passes without a fog mode of their own follow it.
int GetSceneFogMode();
// Called when the render settings of a scene are applied.
void SetSceneFogMode(int mode);
