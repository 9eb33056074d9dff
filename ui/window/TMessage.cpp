/*
 * Supplies the message class's identity: the address of a function-local static.
 */
#include "ui/window/TMessage.h"

TClassId TMessage::ClassId() {
  static const char id = 0;
  return &id;
}
