#!/usr/bin/env python3
"""Renders the "AppOptions.txt" a first run writes, from its own copy of the schema.

Usage: app_options_oracle.py MACHINE...   each MACHINE is WIDTHxHEIGHTxTOUCH (TOUCH 0 or 1)
                                          or "none" (no machine record)
Writes the files to stdout, each followed by a NUL byte.
"""
import sys

SCHEMA = [
    # section, key, kind, default, description
    ("Language", "SteamLanguage", "text", "english", "The previous language set by steam."),
    ("Language", "DisplayLanguage", "text", "en_US", "The language to use for all text in-game."),
    ("Language", "AudioLanguage", "text", "English(US)", "The language to use for all audio in-game."),
    ("Language", "EnableSubtitles", "int", 0, "Set to 1 to enable subtitles."),
    ("Language", "EnableFallback", "int", 1, "Enable language fall-back."),
    ("Video", "DeviceID", "int", 0, "Device ID of the GPU device to use (as provided by the OS)."),
    ("Video", "RenderWidth", "int", "WIDTH", "Render width in pixels."),
    ("Video", "RenderHeight", "int", "HEIGHT", "Render height in pixels."),
    ("Video", "FullScreen", "int", 1, "0 : windowed, 1 : fullscreen, 2 : windowed with no title bar"),
    ("Video", "UIUpscale", "float", "UPSCALE",
     "UI will be scaled by 1 plus this value, non-integers may cause small artifacts"),
    ("Video", "AllowSWRenderer", "int", 0,
     "Set to 1 to allow the use of software renderers such as Microsoft's WARP"),
    ("Video", "PlayIntroVideo", "int", 1, "Set to 1 play the intro video on startup."),
    ("Video", "MouseGrab", "int", 0, "0 : never grab, 1 : only in full screen, 2 : always grab"),
    ("Performance", "MaxJobThreads", "int", -1,
     "Number of engine job threads (including main thread). Use -1 to let game decide"),
    ("Performance", "TickIntervalInMS", "int", 0, "Frame limiter. Tick app every N ms. 0 means tick continuously."),
    ("Performance", "LoadGameTickIntervalInMS", "int", 16,
     "Tick every N ms during game start. 0 means tick continuously."),
    ("Performance", "InactiveTickIntervalInMS", "int", 32,
     "Tick every N ms while the app is inactive.  0 means tick continuously."),
    ("Performance", "ThrottleWhileInactive", "int", 0, "Should we throttle the game when its not the foreground app?"),
    ("Debug", "EnableTuner", "int", 0, "Enable Tunebench."),
    ("Debug", "EnableDebugMenu", "int", 0, "Enable Debug menu."),
    ("Debug", "EnableAudio", "int", 1, "Set to 0 to disable audio."),
    ("Debug", "EnableMemoryTracker", "int", 0, "Enable MemoryTracker."),
    ("Debug", "EnableDebugPlotInfo", "int", 0, "Enable Debug information in the plot info tooltips."),
    ("Debug", "EnableBugCollection", "int", 1, "Enable Automatic Bug Collection."),
    ("Debug", "EnableLogCollection", "int", 0, "Enable Log Collection with Bugs."),
    ("Debug", "EnableDataErrorCollection", "int", 0, "Enable Data Error Collection."),
    ("Debug", "EnableLocalBuildCollection", "int", 0, "Enable Local Build Bug Collection."),
    ("Debug", "EnableBackgroundArtLoading", "int", 1, "Enable ArtManager loading in the background."),
    ("Debug", "EnableAsserts", "int", 1, "Enable assertions."),
    ("Debug", "PlayNowSave", "text", "", "Forces the game to load only that save file."),
    ("Debug", "EnableGameCoreEventLog", "int", 0, "Log all game core events."),
    ("Debug", "EndGameState", "text", "", "End game state."),
    ("Debug", "TutorialState", "text", "", "Tutorial state."),
    ("Misc", "AcceptedUnknownDevice", "int", 0, "User has accepted the unknown graphics device pop up."),
    ("Misc", "AcceptedOutdatedDriver", "int", 0, "User has accepted the outdated driver pop up."),
    ("Misc", "TelemetryUploadNecessary", "int", 1, ""),
    ("UI", "IsTouchScreenEnabled", "int", "TOUCH", "Is the touch screen support enabled?"),
]


def render(width, height, touch):
    upscale = 1.0 if width >= 3840 and height >= 2160 else 0.0
    machine = {"WIDTH": width, "HEIGHT": height, "UPSCALE": upscale, "TOUCH": 1 if touch else 0}
    out = [";Altering this number will cause the app to overwrite this file with defaults\r\n", "Version 15\r\n", "\r\n"]
    section = None
    for sec, key, kind, default, description in SCHEMA:
        if isinstance(default, str) and default in machine:
            default = machine[default]
        if sec != section:
            out.append("[%s]\r\n" % sec)
            section = sec
        out.append(";%s\r\n" % description)
        if kind == "float":
            out.append("%s %.6f\r\n\r\n" % (key, default))
        else:
            out.append("%s %s\r\n\r\n" % (key, default))
    return "".join(out).encode("latin-1")


def main():
    for machine in sys.argv[1:]:
        if machine == "none":
            data = render(1024, 768, False)
        else:
            width, height, touch = machine.split("x")
            data = render(int(width), int(height), touch == "1")
        sys.stdout.buffer.write(data + b"\0")


if __name__ == "__main__":
    main()
