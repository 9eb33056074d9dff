// The engine's start-up: it reads the command line, makes the platform object,
// the engine-services object and the window, records command-line settings, runs
// the game's start-up callback and tears everything down when it returns.
#pragma once

class TEngine;

using TGameCallback = void (*)(TEngine* engine, const char* commandLine);

// Answers the process exit code (0); some command-line errors end the process
// directly (see the options in CommandLine.h).
int EngineMain(const char* commandLine, TGameCallback gameCallback, bool skipSingleInstance);
