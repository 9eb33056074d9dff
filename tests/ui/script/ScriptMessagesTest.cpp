// Message objects, delivery to the waiting coroutine or the queues, and the
// library's waiting functions.
#include <string>

#include "WindowScriptFixture.h"
#include "ui/script/LuaWrappers.h"

namespace {

using ScriptMessagesTest = WindowScriptFixture;

// Checks how Lua scripts see messages and how they receive them. Start runs a body as the
// coroutine up to its first wait, and Deliver then hands it a message; with no coroutine waiting,
// messages and commands go to the Lua tables gMessageQueue and gCommandQueue. Results are read
// back with String from the same Lua state. CountingMessage reports its destruction through a
// pointer, so the counter must outlive it.
class CountingMessage : public TMessage {
 public:
  CountingMessage(int* deletions) : TMessage(3, "counted"), mDeletions(deletions) {}
  ~CountingMessage() override { ++*mDeletions; }

 private:
  int* mDeletions;
};

TEST_F(ScriptMessagesTest, MessageObjectsReadTypeAndNameAndDeleteOnce) {
  int deletions = 0;
  lua_pushliteral(L(), "m");
  PushMessage(L(), new CountingMessage(&deletions));
  lua_settable(L(), LUA_GLOBALSINDEX);
  EXPECT_EQ(String("m.type .. ' ' .. m.name"), "3 counted");
  EXPECT_EQ(String("m.target"), "nil");
  EXPECT_EQ(String("m[1]"), "nil");
  EXPECT_EQ(String("getmetatable(m)"), "false");  // hidden: no way to reach __gc by hand
  EXPECT_EQ(String("pcall(setmetatable, m, {})"), "false");
  // With the last reference gone, the collector deletes the message; a repeated delete in the
  // second pass would make the count 2.
  Do("m = nil  collectgarbage()  collectgarbage()");
  EXPECT_EQ(deletions, 1);

  // Values that hold no message are never posted.
  const size_t queued = mManager->GetQueueLength();
  Do("PostMessage(5)  PostMessage({})  PostMessage(nil)  PostMessage(newproxy and newproxy() or 1)");
  EXPECT_EQ(mManager->GetQueueLength(), queued);
}

TEST_F(ScriptMessagesTest, WithoutWaitingCoroutineMessagesAndCommandsAreQueued) {
  Do("PushModal('d')  MakeDialog{ Window{ name = 'ok' } }  function Cmd() return 'ran' end");
  lua_pushliteral(L(), "Cmd");
  lua_gettable(L(), LUA_GLOBALSINDEX);
  {
    TLuaAction action(new TLuaFunction(L()));
    action.Execute(Find("ok"));
  }
  EXPECT_EQ(String("gMessageQueue[1].type .. ' ' .. gMessageQueue[1].name"), "8 LuaAction:ok");
  EXPECT_EQ(String("gCommandQueue[1] == Cmd"), "true");
  EXPECT_EQ(lua_gettop(L()), 0);
}

// Both messages are queued before the coroutine starts, so its first two waits return at once,
// with second and then first. The third wait suspends it, and third is handed over directly.
TEST_F(ScriptMessagesTest, WaitForMessageTakesQueuedMessagesNewestFirst) {
  Deliver(3, "first");
  Deliver(3, "second");
  Start("got = {} while true do local m = WaitForMessage() table.insert(got, m.name) end");
  EXPECT_EQ(mScript->GetRunState(), TWindowScript::kWaitingForMessage);
  Deliver(4, "third");
  EXPECT_EQ(String("table.concat(got, ',')"), "second,first,third");
}

// The plain pause runs its full 100 although kept arrives meanwhile; the next WaitForMessage then
// takes kept from the queue. The second pause ends after 10 of its 100, on kPressAnyKey.
TEST_F(ScriptMessagesTest, PauseKeepsMessagesUnlessAnyKeyEnds) {
  Start(
      "Pause(100)  first = WaitForMessage().name"
      "  Pause(100, true)  ended = GetTimer()  WaitForMessage()");
  Deliver(3, "kept");
  Advance(100);
  mScript->OnTimer();
  EXPECT_EQ(String("first"), "kept");
  Advance(10);
  Deliver(TMessage::kPressAnyKey, "raw:x");
  EXPECT_EQ(String("ended"), std::to_string(mNow));
  EXPECT_EQ(String("table.getn(gMessageQueue)"), "0");
}

// The close of A arrives during the wait for B, so it is only recorded in gClosedWindows. The wait
// for A later uses up that entry.
TEST_F(ScriptMessagesTest, WaitForCloseMessageAfterAnEarlyClose) {
  Start("WaitForCloseMessage('B')  stage = 1  WaitForCloseMessage('A')  stage = 2  WaitForMessage()");
  Deliver(6, "A");
  EXPECT_EQ(String("stage"), "nil");
  Deliver(6, "B");
  EXPECT_EQ(String("stage"), "1");
  Deliver(4, "mouse:up");  // one more round, then the recorded close ends the wait
  EXPECT_EQ(String("stage"), "2");
  EXPECT_EQ(String("gClosedWindows.A"), "nil");
}

// The wait is over at exactly 50, not at 49. A time-out yields no message, so m is nil and the
// text nil is logged once before the loop waits again.
TEST_F(ScriptMessagesTest, TimeOutResumesWithNothing) {
  Do("log = {}");
  Start("while true do local m = WaitForMessage(50) table.insert(log, tostring(m and m.name)) end");
  Advance(49);
  EXPECT_FALSE(mScript->IsReady(0));
  Advance(1);
  ASSERT_TRUE(mScript->IsReady(0));
  mScript->Run();
  EXPECT_EQ(String("table.concat(log, ',')"), "nil");
}

TEST_F(ScriptMessagesTest, CallsAreCarriedIntoTheWaitingCoroutine) {
  Start("while true do WaitForMessage() end");
  Do("function Probe(a, b) return a + b end");
  lua_pushliteral(L(), "Probe");
  lua_gettable(L(), LUA_GLOBALSINDEX);
  lua_pushnumber(L(), 2);
  lua_pushnumber(L(), 3);
  // The waiting coroutine makes the call, yields 2 + 3 and goes back to waiting.
  ASSERT_EQ(mScript->RunFunction(2, 1), 0);
  EXPECT_EQ(mScript->PopNumber(), 5);  // the result the coroutine yields back
  EXPECT_EQ(mScript->GetRunState(), TWindowScript::kWaitingForMessage);
}

// A coroutine suspended in a plain Yield cannot take a message, so DeliverMessage returns false
// after running the command.
TEST_F(ScriptMessagesTest, DeliveryDuringAnotherYieldRunsTheCommandAndDropsTheMessage) {
  Start("Yield()  WaitForMessage()");
  Do("function Cmd() ran = true end");
  lua_pushliteral(L(), "Cmd");
  lua_gettable(L(), LUA_GLOBALSINDEX);
  TLuaFunction command(L());
  EXPECT_FALSE(mScript->DeliverMessage(new TMessage(3, "dropped"), &command));
  EXPECT_EQ(String("ran"), "true");
  EXPECT_EQ(String("table.getn(gMessageQueue)"), "0");
  // A call made meanwhile runs at once too, rather than becoming the yield's result.
  Do("function Call() called = true return 4 end");
  lua_pushliteral(L(), "Call");
  lua_gettable(L(), LUA_GLOBALSINDEX);
  ASSERT_EQ(mScript->RunFunction(0, 1), 0);
  EXPECT_EQ(mScript->PopNumber(), 4);
  EXPECT_EQ(String("called"), "true");
}

TEST_F(ScriptMessagesTest, PostedObjectComesBackItselfAndFollowsDeletedTargets) {
  Do("PushModal('d')");
  Start("posted = CreateNamedMessage(3, 'mine')  PostMessage(posted)  back = WaitForMessage()");
  mManager->DeliverMessages();
  EXPECT_EQ(String("rawequal(back, posted)"), "true");
  EXPECT_EQ(String("back.name"), "mine");

  // A wrapper's target is the one the manager clears.
  auto* window = new TWindow();
  mManager->GetTopModal()->AddChild(window, false);
  lua_State* s = L();
  PushMessage(s, new TMessage(3, "t"));
  auto* wrapper = new TLuaMessageWrapper(s);
  wrapper->target = window;
  mManager->QueueMessage(wrapper);
  // Marking the window for deletion already clears the queued wrapper's target, before any
  // ProcessDeletions. The wrapper is read afterwards, so nothing may deliver the queue in between.
  mManager->DeleteLater(window);
  EXPECT_EQ(wrapper->target, nullptr);
  EXPECT_EQ(wrapper->GetCarriedMessage()->target, nullptr);
}

}  // namespace
