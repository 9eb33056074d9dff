// The layout-script runtime under random layouts and message sequences: no
// crash, no leak, no sanitizer report, whatever the scripts describe.
//
// Input: a layout part, a 0 byte, then an operation part. The layout bytes
// drive a generator of nested window tables (types, geometry keys, names,
// styles, closures among the children); generated text never loops, so
// every input ends.
// Each byte of the operation part is one step: message deliveries with and
// without commands, time-outs, the manager's delivery pass, clicks, calls
// carried into the coroutine, more layouts, modal windows pushed and popped.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/core/EngineTime.h"
#include "engine/core/Log.h"
#include "ui/script/LuaWrappers.h"
#include "ui/script/TWindowScript.h"
#include "ui/widgets/StandardWindowLinks.h"
#include "ui/window/TMessage.h"
#include "ui/window/TModalWindow.h"
#include "ui/window/TWindowManager.h"

namespace {

// Turns the first part of the input into Lua layout text, runs it in a fresh window manager whose
// script coroutine is waiting for messages, and then lets the remaining bytes choose operations on
// both. Bytes feeds the generator and the steps alike. gNow is the clock behind the engine time
// and the manager; it is not reset between inputs, and the script's waits are relative to it.
uint32_t gNow = 1000;

class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
  bool Empty() const { return mPos >= mSize; }
  // Past the end this returns 0, which means no keys and no children in Table, so generation ends
  // soon after the input does.
  int Next() { return mPos < mSize ? mData[mPos++] : 0; }

 private:
  const uint8_t* mData;
  size_t mSize;
  size_t mPos = 0;
};

// Window is listed twice to be picked twice as often. Nope is an unknown type, to reach the path
// that builds nothing.
const char* const kTypes[] = {"Window", "Window", "Button", "Text", "Nope", "Bitmap"};
const char* const kNames[] = {"a", "b", "c", "top", "ok", ""};
const char* const kNumbers[] = {"0",      "10",     "-10",  "80000", "160000",
                                "159990", "-80000", "-100", "1e9",   "'12'"};

// Appends one window constructor and, recursively, its children. With no bytes left, the text is
// "Window{ name = 'a', }".
void Table(Bytes& in, int depth, std::string* out) {
  *out += std::string(kTypes[in.Next() % 6]) + "{ ";
  const int keys = in.Next() % 6;
  for (int i = 0; i < keys; ++i) {
    static const char* const kKeys[] = {"x", "y", "w", "h", "align", "fit"};
    *out += std::string(kKeys[in.Next() % 6]) + " = " + kNumbers[in.Next() % 10] + ", ";
  }
  *out += std::string("name = '") + kNames[in.Next() % 6] + "', ";
  // Nesting stops at depth 4. With at most three children per table, one layout holds no more than
  // 1 + 3 + 9 + 27 + 81 = 121 tables.
  const int children = depth < 4 ? in.Next() % 4 : 0;
  for (int i = 0; i < children; ++i) {
    switch (in.Next() % 6) {
      case 0:
        *out += "BeginGroup(), ";
        break;
      case 1:
        *out += "AppendStyle(gS), ";
        break;
      case 2:
        *out += "function() d = DistributeX(gDialogWidth % 7) PopWindow() end, ";
        // PopWindow here takes a window off the creation stack while it is still being built.
        break;
      case 3:
        *out += "function() SetPosition('a', kCenter, -5) DestroyWindow('b') end, ";
        break;
      default:
        Table(in, depth + 1, out);
        *out += ", ";
    }
  }
  *out += "}";
}

std::string Layout(Bytes& in) {
  // gS survives from one layout to the next, so appending it again can make it its own parent.
  std::string out = "gS = gS or { x = 3 } MakeDialog{ ";
  Table(in, 0, &out);
  return out + " }";
}

// The first byte picks the operation and later ones its operands. Bytes 2 and 20, for example,
// advance the clock by 20, enough to end the script's wait of 17.
void Step(TWindowManager& manager, TWindowScript& script, Bytes& in) {
  lua_State* L = script.GetState();
  switch (in.Next() % 9) {
    case 0:
      script.DeliverMessage(new TMessage(in.Next() % 9, kNames[in.Next() % 6]), nullptr);
      break;
    case 1: {
      lua_pushliteral(L, "Command");
      lua_gettable(L, LUA_GLOBALSINDEX);
      TLuaFunction command(L);
      script.DeliverMessage(in.Next() % 2 ? nullptr : new TMessage(3, "c"), &command);
      break;
    }
    case 2:
      gNow += static_cast<uint32_t>(in.Next());
      if (script.IsReady(0)) script.Run();
      break;
    case 3:
      manager.DeliverMessages();
      break;
    case 4: {
      TEvent event;
      event.type = in.Next() % 2 ? TEvent::kLeftDown : TEvent::kLeftUp;
      // The ranges reach 1020 and 765, so some clicks land outside the 800 by 600 viewport.
      event.x = in.Next() * 4;
      event.y = in.Next() * 3;
      manager.HandleEvent(event);
      break;
    }
    case 5: {
      const int top = lua_gettop(L);
      lua_pushliteral(L, "Command");
      lua_gettable(L, LUA_GLOBALSINDEX);
      const int nargs = in.Next() % 8;
      for (int i = 0; i < nargs; ++i) lua_pushnumber(L, i);
      script.RunFunction(nargs, in.Next() % 3);
      // Drops the results that were left behind. Without the check, lua_settop would fill a lower
      // stack up with nils.
      if (lua_gettop(L) >= top) lua_settop(L, top);
      break;
    }
    case 6:
      RunScriptText(L, Layout(in).c_str(), "layout");
      break;
    case 7:
      RunScriptText(L, in.Next() % 2 ? "PushModal('m')" : "DoPopModal('m')", "modal");
      break;
    default:
      RunScriptText(L, "PostMessage(CreateCloseMessage()) PostMessageToParent(CreateNamedMessage(3, 'p'))",
                    "post");
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = false;
  if (!ready) {
    ready = true;
    SetLogFolder(nullptr);
    SetEngineTimeSource([] { return gNow; });
    InstallStandardWindowLinks();
  }
  size_t split = 0;
  while (split < size && data[split] != 0) ++split;
  Bytes layout(data, split);
  // With five bytes and the 0 at index 2, the layout gets two bytes and the operations the last
  // two. Without a 0 byte, everything is layout and no step runs.
  Bytes ops(data + (split < size ? split + 1 : size), split < size ? size - split - 1 : 0);

  TWindowManager manager;
  manager.Host().viewport = [] { return TRect(0, 0, 800, 600); };
  manager.Host().time = [] { return gNow; };
  manager.Host().postQuit = [](int) {};
  manager.Host().runEngineTasks = [](int) {};
  manager.SetMainWindow(new TScreen());
  auto* script = new TWindowScript();
  manager.SetWindowScript(script);
  lua_State* L = script->GetState();
  RunScriptText(L, "function Command(...) n = (n or 0) + 1 return n end", "command");
  RunScriptText(L,
                "function Main() while true do local m = WaitForMessage(17) if m and m.type == 1 then "
                "PostMessage(m) end end end",
                "main");
  lua_pushliteral(L, "Main");
  lua_gettable(L, LUA_GLOBALSINDEX);
  // Main never returns; control comes back here when it first waits.
  script->RunFunction(0, 1);
  lua_settop(L, 0);
  RunScriptText(L, "PushModal('first')", "first");
  RunScriptText(L, Layout(layout).c_str(), "layout");
  // The cap of 64 steps bounds the time one input can take; any bytes beyond it are ignored.
  for (int steps = 0; !ops.Empty() && steps < 64; ++steps) Step(manager, *script, ops);
  return 0;
}
