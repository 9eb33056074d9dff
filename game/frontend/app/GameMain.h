// The game's start-up callback: the front end's set-up in a fixed order, the
// program's one event loop, and the teardown when it ends. Main thread only.
#pragma once

class TEngine;
struct TEvent;

// Called once by the engine's start-up when the engine is up; returns when
// the program is to end (the result is not used).
int GameMain(TEngine* engine, const char* commandLine);

// One pass of the main loop over an event taken from the engine: false for
// the quit that ends the loop. A quit request posts the quit; a full-screen
// switch (Alt+Enter) stores the new state as the preference "fullscreen";
// every other event, and those two, go on to the window manager.
bool HandleMainLoopEvent(TEngine* engine, const TEvent& event);
