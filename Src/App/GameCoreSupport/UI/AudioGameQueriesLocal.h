#pragma once
// Fills the audio cross-reference look-ups' game queries from the gameplay library host:
// installed with the application, removed with it.
namespace App
{
namespace AudioGameQueriesLocal
{
void Install();
void Remove();
// The main thread takes the camera the audio update reads just before it adds the update's
// job, which runs while the frame moves the camera.
void CaptureCamera();
} // namespace AudioGameQueriesLocal
} // namespace App
