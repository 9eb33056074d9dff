// The game's start-up callback and main loop.
#pragma once

class TEngine;

void GameStartUp(TEngine* engine, const char* commandLine);
