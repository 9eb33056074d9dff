// Hooks of the null backend for tests: windows that stand for another process's
// windows, and the messages posted or sent to them (a sent message has time 1).
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/window/Window.h"

namespace win {

// Answers a sent message; an empty function makes every send time out.
using ForeignReply = std::function<LRESULT(uint32_t, WPARAM, LPARAM)>;

void TestAddForeignWindow(HWND hwnd, int width, int height, ForeignReply reply = {});
void TestRemoveForeignWindow(HWND hwnd);
void TestClearForeignWindows();
bool TestTakeForeignMessage(HWND hwnd, Msg* msg);
void TestSetForeignFirstChild(HWND parent, HWND child);
// The monitors of the null backend, as {area, work area} pairs, the first one first;
// an empty list restores the one 1920x1080 monitor it starts with.
void TestSetMonitors(const std::vector<std::pair<Rect, Rect>>& monitors);
// The message boxes the null backend was asked to show since the last call.
struct TestMessageBox {
  HWND owner = 0;
  std::string text, caption;
  uint32_t icon = 0;
};
std::vector<TestMessageBox> TestTakeMessageBoxes();
// Moves the model's clock forward (hover timing, timers); 0 returns to the real clock.
void TestSetClockOffset(uint32_t ms);

}  // namespace win
