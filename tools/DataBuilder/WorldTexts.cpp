/*
 * Makes the fonts and text materials that the game's text factory looks up by name. For each pair
 * of face and size it bakes one font with its atlas, then one material per style drawing from that
 * atlas, and adds them to the tables under the game's text folder. A failure returns at once with
 * the reason, and what was added before it stays in tables and paths.
 */
#include "tools/DataBuilder/WorldTexts.h"

#include "Runtime/Filters/Misc/Font.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "tools/DataBuilder/BuilderScriptHost.h"
#include "tools/DataBuilder/BuiltinFont.h"
#include "tools/DataBuilder/GameTables.h"

#include <algorithm>

bool AddTextFactoryContent(GameTables& tables, const BuilderScriptHost& host, const std::vector<Shader*>& shaders,
                           std::vector<std::string>& paths, std::string& error)
{
    // Each shader's name is read until one matches, so the list must not hold null pointers.
    auto shader = std::find_if(shaders.begin(), shaders.end(),
                               [](const Shader* s) { return std::string(s->GetName()) == "Font"; });
    std::string folder;
    const std::vector<std::string> faces = host.GetEnumNames("TextFace");
    const std::vector<std::string> sizes = host.GetEnumNames("TextSize");
    const std::vector<std::string> styles = host.GetEnumNames("TextStyle");
    // Pixel heights are matched to the TextSize members by position, which is why both lists must
    // have the same length.
    const std::vector<int> pixels = host.GetStaticInts("TextFactory", "characterSizes");
    if (shader == shaders.end() || !host.GetStaticString("GameLiterals", "TextResourceFolder", folder) ||
        faces.empty() || styles.empty() || sizes.empty() || pixels.size() != sizes.size())
    {
        error = "the text factory's content needs the shader 'Font' and the game's faces, sizes, styles and "
                "character sizes";
        return false;
    }
    FastPropertyName mainTex;
    mainTex.Init("_MainTex");
    FastPropertyName color;
    color.Init("_Color");
    for (size_t face = 0; face < faces.size(); ++face)
        for (size_t size = 0; size < sizes.size(); ++size)
        {
            std::string fontName;
            if (!host.CallStaticString("TextFactory", "FontName", {static_cast<int>(face), static_cast<int>(size)},
                                       fontName))
            {
                error = "the game assembly's TextFactory.FontName does not answer";
                return false;
            }
            BakedFont baked;
            // The same built-in face is baked for every TextFace member, so fonts of one size
            // differ in name and not in glyphs.
            if (!BakeBuiltinFont(DefaultBuiltinFontFace(), pixels[size], baked, error))
                return false;
            const std::string fontPath = folder + "/" + fontName;
            // The atlas gets a path in the tables but is left out of paths, which receives the
            // fonts and materials.
            tables.AddAsset(baked.atlas, fontPath + " Atlas");
            tables.AddAsset(baked.font, fontPath);
            paths.push_back(fontPath);
            for (size_t style = 0; style < styles.size(); ++style)
            {
                std::string materialName;
                if (!host.CallStaticString("TextFactory", "MaterialName",
                                           {static_cast<int>(face), static_cast<int>(size), static_cast<int>(style)},
                                           materialName))
                {
                    error = "the game assembly's TextFactory.MaterialName does not answer";
                    return false;
                }
                Tovak::Material* material = Tovak::Material::CreateMaterialFromShader(*shader, 0);
                if (material == nullptr)
                {
                    error = "cannot create the text material " + materialName;
                    return false;
                }
                material->SetName(materialName.c_str());
                // All styles of this face and size share the one atlas; they differ in name and
                // tint.
                material->GetSavedProperties().texEnvs[mainTex].texture = baked.atlas;
                // Style 0 is white and the other styles a dark grey of 0.15.
                const float tint = style == 0 ? 1.0f : 0.15f;
                material->SetColor(color, ColorRGBAf(tint, tint, tint, 1.0f));
                // Style 0 supplies the font's own material. The check for empty styles above
                // guarantees that each font gets one.
                if (style == 0)
                    baked.font->SetMaterial(material);
                tables.AddAsset(material, folder + "/" + materialName);
                paths.push_back(folder + "/" + materialName);
            }
        }
    return true;
}
