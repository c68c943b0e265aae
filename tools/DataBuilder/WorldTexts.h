#pragma once

#include <string>
#include <vector>

class BuilderScriptHost;
class GameTables;
class Shader;

// The text factory's resources: one font per face and size, baked from the build machine's face
// at the factory's character sizes (16, 24 and 32 pixels), and one material per face, size and
// style on the font shader (the shadow style tinted dark), all under the names the factory's own
// name builders give (asked of the game assembly). The paths made are appended to `paths`.
bool AddTextFactoryContent(GameTables& tables, const BuilderScriptHost& host, const std::vector<Shader*>& shaders,
                           std::vector<std::string>& paths, std::string& error);
