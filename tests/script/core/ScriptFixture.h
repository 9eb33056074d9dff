// A script state with a handful of test-only functions, for the core tests.
//
// The functions stand in for the real libraries so the machine can be tested
// on its own: out(...) appends its arguments to a text the test reads back.
// With VANTOREL_SCRIPT_GC_STRESS set, every collector check runs a full cycle.
#pragma once

#include "script/lua.h"

#include <gtest/gtest.h>

#include <string>

class ScriptTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // Loads and runs code; returns the status and keeps any message in `error`.
  int Run(const std::string& code, const char* name = "=test");
  // Runs code that must succeed and returns what it wrote with out().
  std::string Out(const std::string& code);
  // Runs code that must fail and returns the message.
  std::string Error(const std::string& code);

  lua_State* L = nullptr;
  std::string out;
  std::string error;
};

// Text form of a value as out() writes it (wide strings as w"...").
std::string ValueText(lua_State* L, int idx);
