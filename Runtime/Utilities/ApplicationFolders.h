#pragma once

#include <string>

// The application base folder against which every relative path is resolved. Set once by the
// player start-up before any relative path is used and before other threads run.
void SetApplicationBaseFolder(const std::string& path);
const std::string& GetApplicationBaseFolder();

bool IsAbsolutePath(const std::string& path);
// The path unchanged when absolute, else joined to the application base folder.
std::string MakeAbsolutePath(const std::string& path);

// The bundle's "Data" folder and its "Raw" streaming-assets folder.
std::string GetDataFolderPath();
std::string GetStreamingAssetsPath();
// The platform's caches / documents folder, created with missing parents; empty when the
// platform gives none or it cannot be created.
std::string GetTemporaryCachePath();
std::string GetPersistentDataPath();
// The sandbox folders the player writes into (Documents, Library/Preferences, Library/Caches),
// made with missing parents at start-up; each that cannot be made is one error naming it. True
// when all exist, or when the platform gives no sandbox.
bool CreateSandboxFolders();
