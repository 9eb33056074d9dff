// The cost of one message delivery into the coroutine waiting for it: the
// resume, the library's WaitForMessage returning the message, and the yield
// of the next wait.
#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "ui/script/TWindowScript.h"
#include "ui/window/TMessage.h"
#include "ui/window/TModalWindow.h"
#include "ui/window/TWindowManager.h"

namespace {

void DeliveryIntoWaitingCoroutine(benchmark::State& state) {
  SetLogFolder(nullptr);
  {
    TWindowManager manager;
    manager.Host().viewport = [] { return TRect(0, 0, 800, 600); };
    manager.SetMainWindow(new TScreen());
    auto* script = new TWindowScript();
    manager.SetWindowScript(script);
    lua_State* L = script->GetState();
    RunScriptText(L,
                  "function Main() while true do local m = WaitForMessage() count = (count or 0) + 1 end end",
                  "bench");
    lua_pushliteral(L, "Main");
    lua_gettable(L, LUA_GLOBALSINDEX);
    script->RunFunction(0, 1);
    if (script->GetRunState() != TWindowScript::kWaitingForMessage)
      state.SkipWithError("no waiting coroutine");
    for (auto _ : state) script->DeliverMessage(new TMessage(TMessage::kButtonPress, "ok"), nullptr);
  }
}
BENCHMARK(DeliveryIntoWaitingCoroutine)->Unit(benchmark::kMicrosecond);

}  // namespace
