#pragma once

#include <string>

// Screenshots: a script asks for one, the shell lets the capture read the frame it presents
// next (optionally rendered again at a multiple of the screen size), and a background thread
// writes it as a PNG file into the application's Documents folder. Requests and capture run on
// the main thread only.

// Remembers the request: the file name below the Documents folder, and the size factor clamped
// to 0..16 (0 and 1 capture at screen size). A newer request replaces one not yet served.
void CaptureScreenshot(const std::string& fileName, int superSize);
bool IsScreenshotRequested();
// At the end of a presented frame, with the view's resolved framebuffer bound: reads (or
// re-renders and reads) the frame and hands it to the writer thread. The request is served
// whether or not the capture succeeds.
void UpdateCaptureScreenshot();
// Waits until the last screenshot has been written; engine shutdown calls it.
void WaitForScreenshotThread();
