#pragma once

#include "tools/DataBuilder/SceneDescription.h"

#include <string>
#include <vector>

class BuilderScriptHost;
class Font;
class GameTables;
class Object;
class Shader;

// A list of interface sprite families (a JSON file of content/scenes/, {"sprites": [...]}), each
// {"name": NAME, "states": N, "size": [W, H], "hue": H, optional "outline": true for a border
// around a transparent middle, optional "border": false for a fill without a border}: N state materials "NAME 1" … "NAME N" on the sprite shader, sized
// W × H design units, sharing one bordered texture whose tint each state sets (two states: the hue
// bright and dark, as a button's normal and pressed; more: hues spread round the wheel from H, so
// neighbouring states tell apart). An optional "label": TEXT draws TEXT in dark ink on the
// family's texture with the font's glyphs (no font: no glyphs); "labels": [TEXT, …] gives each
// state its own label and texture, all states of one tint; "labelKey": KEY and "labelKeys": [KEY,
// …] take the label texts from the game's interface text table (`scripts`), and a key the table
// does not hold is refused with the entry and the key named. The materials go into the tables' file
// under their names and into the asset table the descriptions resolve; the textures are the
// caller's, kept in `owned` until the file is written. False, with the reason naming the file and
// the entry.
bool AddInterfaceSpriteList(const std::string& path, Shader& sprite, Font* font, GameTables& tables,
                            SceneAssetTable& assets, std::vector<Object*>& owned, std::string& error,
                            const BuilderScriptHost* scripts = nullptr);
