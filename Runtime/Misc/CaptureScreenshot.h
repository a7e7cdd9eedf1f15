#pragma once
#include <string>

// Screenshots asked for by scripts: the request is only remembered; after the next
// rendered frame the frame is read back and written as an RGB PNG, the screen's top row
// first. A newer request made before that replaces the older one.
void CaptureScreenshot(const std::string& fileName);   // in the documents folder
void RequestScreenshotAtPath(const std::string& path);  // a full path
bool IsScreenshotPending();
// Once per frame, after rendering.
void UpdateCaptureScreenshot();
// At engine shutdown.
void CleanupCaptureScreenshot();

// Fills the player's screenshot entries and the texture upload batch.
void InstallScreenshotsAndTextureUploads();
