#pragma once

#include "Runtime/Scripting/ScriptingHost.h"

#include <string>
#include <vector>

class AssetBundle;
class Object;
class TovakWebStream;
class WWW;

// Turns containers into live asset bundles and answers the lookups scripts make on them.
// Main thread.

// An uncompressed ("TovakRaw") bundle file on disk; its files are read from the bundle file in
// place. Null (reported) when the file is no loadable bundle.
AssetBundle* LoadAssetBundleFromFile(const std::string& path);
// A finished web stream; the bundle keeps a reference of the stream. Asking the same stream again
// gives the same bundle. name is only used in messages.
AssetBundle* LoadAssetBundleFromWebStream(TovakWebStream* stream, const std::string& name);
// Null while the download is not finished; otherwise blocks until it is done.
AssetBundle* GetAssetBundleFromWWW(WWW& download);

// The AssetBundle object of a bundle whose first file is path: local ID 1, else local ID 2.
AssetBundle* FindAssetBundleInFile(const std::string& path);
// Every entry is compared and every mismatch is reported, also after the first one.
bool CheckClassCompatibility(AssetBundle& bundle);
bool CheckScriptCompatibility(AssetBundle& bundle);

// The first asset stored under the lower-cased name that is of the type (or a game object with a
// component of it: then that component); null when none. The asset's preload slice is loaded
// first.
Object* LoadNamedAsset(AssetBundle& bundle, const std::string& name, ScriptingTypePtr type);
// Every such asset of the bundle, in container order; a game object that is of the type itself
// adds its component of the type after it.
void LoadAllAssets(AssetBundle& bundle, ScriptingTypePtr type, std::vector<Object*>& results);
// The main asset, with its preload slice loaded first while the asset is not in memory yet.
Object* GetMainAsset(AssetBundle& bundle);
