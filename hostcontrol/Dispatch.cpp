/*
 * Turns a page's call by name or id into a command code, without posting it. IdsOfNames maps names
 * to ids; CheckCall validates a call of such an id, finds the method in kMethods with MethodOf and
 * takes the code at the same position of kCommands. The tables are constant, so no call changes
 * what the next one sees.
 */
#include "hostcontrol/Dispatch.h"

#include <cstdio>

namespace vctl {
namespace {

// In id order; kCommands[i] is the code kMethods[i] posts to the game's window (0: none).
constexpr vantorelctl_method_info kMethods[] = {
    {VANTORELCTL_ID_GAME_CONTINUE, "GameContinue", 1, "xml"},
    {VANTORELCTL_ID_GAME_MENU, "GameMenu", 0, nullptr},
    {VANTORELCTL_ID_MUTE_ON, "MuteOn", 0, nullptr},
    {VANTORELCTL_ID_MUTE_OFF, "MuteOff", 0, nullptr},
    {VANTORELCTL_ID_PAUSE_ON, "PauseOn", 0, nullptr},
    {VANTORELCTL_ID_PAUSE_OFF, "PauseOff", 0, nullptr},
    {VANTORELCTL_ID_GAME_START, "GameStart", 0, nullptr},
    {VANTORELCTL_ID_RESTART_GAME, "RestartGame", 0, nullptr},
    {VANTORELCTL_ID_SESSION_START, "SessionStart", 0, nullptr},
    {VANTORELCTL_ID_LOAD_GAME, "LoadGame", 0, nullptr},
    {VANTORELCTL_ID_CUSTOM_RETURN, "CustomReturn", 1, "xml"},
};
// Matched by position, not by id: GameContinue at index 0 gives 6, LoadGame at index 9 gives 0.
// The size check below catches a missing code but not two swapped ones.
constexpr int kCommands[] = {6, 1, 2, 3, 4, 5, 7, 8, 9, 0, 10};
constexpr unsigned kMethodCount = sizeof kMethods / sizeof kMethods[0];
static_assert(sizeof kCommands / sizeof kCommands[0] == kMethodCount);

// ASCII only: the page's locale must not change which names match.
char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameName(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    if (Lower(*a) != Lower(*b)) return false;
  }
  // At least one name has ended here, and they match only if both have: "Mute" against "MuteOn"
  // compares the terminator with 'O' and fails.
  return *a == *b;
}

int32_t IdOfName(const char* name) {
  if (!name) return VANTORELCTL_ID_UNKNOWN;
  // xml is not a method, so it has no row in kMethods and is matched separately.
  if (SameName(name, "xml")) return VANTORELCTL_ID_XML;
  for (const vantorelctl_method_info& method : kMethods) {
    if (SameName(name, method.name)) return method.id;
  }
  return VANTORELCTL_ID_UNKNOWN;
}

}  // namespace

vantorelctl_status IdsOfNames(const char* const* names, unsigned count, int32_t* ids) {
  if (count > 0 && (!names || !ids)) return VANTORELCTL_NULL_POINTER;
  for (unsigned i = 0; i < count; ++i) {
    ids[i] = IdOfName(names[i]);
    if (ids[i] == VANTORELCTL_ID_UNKNOWN) return VANTORELCTL_UNKNOWN_NAME;
  }
  return VANTORELCTL_OK;
}

bool VariantToText(const vantorelctl_variant& value, std::string* text) {
  char number[64];
  switch (value.type) {
    case VANTORELCTL_EMPTY:
      *text = "";
      return true;
    case VANTORELCTL_TEXT:
      *text = value.text ? value.text : "";
      return true;
    case VANTORELCTL_INT:
      snprintf(number, sizeof number, "%lld", static_cast<long long>(value.integer));
      *text = number;
      return true;
    case VANTORELCTL_DOUBLE:
      // Fifteen significant digits hide binary rounding: 0.1 gives "0.1" and 2.0 gives "2".
      snprintf(number, sizeof number, "%.15g", value.real);
      *text = number;
      return true;
    case VANTORELCTL_BOOL:
      *text = value.boolean ? "True" : "False";
      return true;
    default:
      return false;  // an object, or a type the page made up
  }
}

vantorelctl_status CheckCall(int32_t id, const vantorelctl_args* args, vantorelctl_variant* result,
                             unsigned* argError, int* command) {
  *command = 0;
  if (!args) return VANTORELCTL_BAD_VAR_TYPE;
  // Comes before the id lookup: id 99 with two arguments is a bad count, with one valid argument
  // an unknown member. Refusals ahead of the reset below leave *result untouched.
  if (args->count > 1) return VANTORELCTL_BAD_PARAM_COUNT;
  if (args->count > 0 && !args->items) return VANTORELCTL_NULL_POINTER;
  if (result) *result = vantorelctl_variant{};
  const vantorelctl_method_info* method = MethodOf(id);
  if (!method) return VANTORELCTL_MEMBER_NOT_FOUND;
  if (args->count != method->arg_count) return VANTORELCTL_BAD_PARAM_COUNT;
  std::string text;  // the argument is not used, but it must have a text form
  if (method->arg_count == 1 && !VariantToText(args->items[0], &text)) {
    if (argError) *argError = 0;
    return VANTORELCTL_TYPE_MISMATCH;
  }
  *command = kCommands[method - kMethods];
  return VANTORELCTL_OK;
}

// The pointer leads into kMethods itself; CheckCall subtracts the table's start from it to index
// kCommands, so a pointer to a copy would not do.
const vantorelctl_method_info* MethodOf(int32_t id) {
  for (const vantorelctl_method_info& method : kMethods) {
    if (method.id == id) return &method;
  }
  return nullptr;
}

const vantorelctl_type_info& InterfaceInfo() {
  static const vantorelctl_type_info info{"IOrvaneVantorelControl", kMethodCount, kMethods};
  return info;
}

}  // namespace vctl
