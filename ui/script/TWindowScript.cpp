#include "ui/script/TWindowScript.h"

#include "ui/window/TMessage.h"

bool TWindowScript::DeliverMessage(TMessage* message, TLuaFunction*) {
  delete message;
  return false;
}
