// A last resort for a termination request the program cannot take. SDL turns
// SIGTERM and SIGINT into a quit request, but only when the main thread next
// pumps its events; a main thread held in a round trip to an X server that a
// flood keeps busy (the answer waits behind every event the server queued for
// the connection) may not pump again for a long time. Once such a signal has
// come, a thread of this watch ends the program (status 0, as the orderly way
// ends it) when the main thread goes kStuckMs without pumping before it took
// the request, or has not taken it within kEndingMs, or has not ended
// kEndingMs after taking it.
#pragma once

namespace win::termwatch {

constexpr int kStuckMs = 500;
constexpr int kEndingMs = 5000;

// Chains to the handlers SDL installed for SIGTERM and SIGINT (a signal left
// to its default action keeps it) and starts the watching thread.
void Start();
// Restores the handlers and ends the thread.
void Stop();
// The main thread pumps (it will hear of a signal that has come), and took the
// quit request a signal made.
void Pumped();
void QuitTaken();

}  // namespace win::termwatch
