#!/usr/bin/env python3
"""Checks the logs of a headless run that reached the main menu and ended normally.

Usage: check_startup_log.py LOGS_FOLDER STANDIN_TRACE
The view states are read from the UI stand-in's trace of root contexts in STANDIN_TRACE.
Prints one line per problem and exits 1 when there is any; exits 0 otherwise.
"""
import re
import sys

STAMP = re.compile(r"^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\]\t")

# In order; a trailing "*" matches any rest of the line.
INITIAL_INIT = [
    " Vlq6App::InitialInit start.",
    " CMake_CHANGELIST is 1",
    " Running SetupErrorHandling() ...",
    " Running DoGraphicsDeviceSelection() ...",
    " Selected graphics device is: *",
    " Running RegisterEvents() ...",
    " Running SetupNetworkLobbyService() ...",
    " SetupNetworkLobbyService()",
    " Running SetupMemoryTracker() ...",
    " Running SetupFileSystem() ...",
    " Running SetupLogging() ...",
    " Running SetupDedicatedServer() ...",
    " Running SetupNetwork() ...",
    " Running SetupDatabase() ...",
    " Running SetupLocalization() ...",
    " Running GameCore::InitializeApplicationSupport() ...",
    " Vlq6App::InitialInit end.",
    " Vlq6App::GUIInit start.",
    " Running SetupGraphics() ...",
    " Running SetupArtManager() ...",
    " Running SetupUI() ...",
    " Running SubscribeToEvents() ...",
    " Running SetupGameStates() ...",
    " Running SetupInput() ...",
    " Starting search engine.",
    " Setting up achievements.",
    " Setting up scripting.",
    " Setting up modding.",
    " Running SetupTuner() ...",
    " Setting up tuner.",
    " Spawning async init job.",
]
# The init job runs on a worker once spawned, so its lines may come before or after
# " Vlq6App::GUIInit end."; each list is in order on its own.
INIT_JOB = [
    " Running SetupAudio(uiSystemInitFlags) ...",
    " Running Granny::Initialize() ...",
    " Running SetupBinarySerialization() ...",
]
FORBIDDEN = [" Running Network::Startup(VLQ6_NETWORK_SLEEP_INTERVAL) ...", "failed."]
LAST = re.compile(r"^Max size of g_EventSystem(Serial|GameCore|LocalMachine)'s publish queue = -?\d+$")


def matches(pattern, text):
    if pattern.endswith("*"):
        return text.startswith(pattern[:-1])
    return text == pattern


def find_in_order(expected, texts, start, problems, what):
    position = start
    for pattern in expected:
        while position < len(texts) and not matches(pattern, texts[position]):
            position += 1
        if position == len(texts):
            problems.append("%s: missing or out of order: %r" % (what, pattern))
            return start
        position += 1
    return position


def main():
    folder = sys.argv[1]
    problems = []
    with open(folder + "/Startup.log", "rb") as f:
        raw = f.read().decode("utf-8")
    lines = [line for line in raw.replace("\r\n", "\n").split("\n") if line != ""]
    texts = []
    for number, line in enumerate(lines, 1):
        found = STAMP.match(line)
        if not found:
            problems.append("line %d has no timestamp: %r" % (number, line))
            texts.append(line)
        else:
            texts.append(line[found.end():])

    after_spawn = find_in_order(INITIAL_INIT, texts, 0, problems, "start-up")
    rest = texts[after_spawn:]
    find_in_order([" Vlq6App::GUIInit end."], rest, 0, problems, "GUIInit")
    find_in_order(INIT_JOB, rest, 0, problems, "init job")
    for text in texts:
        for bad in FORBIDDEN:
            if bad in text:
                problems.append("unexpected line: %r" % text)

    last = texts[-3:]
    names = []
    for text in last:
        found = LAST.match(text)
        if not found:
            problems.append("not a publish-queue line at the end: %r" % text)
        else:
            names.append(found.group(1))
    if names and names != ["Serial", "GameCore", "LocalMachine"]:
        problems.append("publish-queue lines in the wrong order: %r" % names)

    with open(sys.argv[2], "rb") as f:
        trace = f.read().decode("utf-8").splitlines()
    roots = []
    for number, line in enumerate(trace):
        if not line.startswith("UIManager AddRootContext"):
            continue
        name = line[len("UIManager AddRootContext"):].strip()
        if not name:
            # Added before it is built: the name comes with its removal.
            for later in trace[number + 1:]:
                if later.startswith("UIManager RemoveRootContext "):
                    name = later[len("UIManager RemoveRootContext "):]
                    break
        roots.append(name.rsplit("/", 1)[-1])
    screens = [root for root in roots if root in ("InitScreen", "StartupScreen", "FrontEnd")]
    if screens != ["InitScreen", "StartupScreen", "FrontEnd"]:
        problems.append("root contexts of the view states: %r" % roots)

    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
