// The control's automation surface: method names and ids, the rules of a call,
// and the command code each method sends to the game. Pure functions; the control
// posts the code.
#pragma once

#include <cstdint>
#include <string>

#include "hostcontrol/vantorelctl.h"

namespace vctl {

// Names are compared without regard to ASCII case: "xml" is 0, the methods 1 to 11.
// The first name that is none of them is given VANTORELCTL_ID_UNKNOWN and ends the
// lookup with VANTORELCTL_UNKNOWN_NAME; later ids are left as they were.
vantorelctl_status IdsOfNames(const char* const* names, unsigned count, int32_t* ids);

// Checks a call of method `id` in the fixed order: the argument record, the
// argument count, the result emptied, then the id's own rule (one argument that
// converts to a text for 1 and 11, none for 2 to 10, anything else unknown). On
// VANTORELCTL_OK, *command is the code to post to the game (0: post nothing).
vantorelctl_status CheckCall(int32_t id, const vantorelctl_args* args, vantorelctl_variant* result,
                             unsigned* argError, int* command);

// A variant as a text, as the page's automation converts it; false for a value that
// has no text form (an object, an unknown type).
bool VariantToText(const vantorelctl_variant& value, std::string* text);

// The method of an id, or nullptr.
const vantorelctl_method_info* MethodOf(int32_t id);
const vantorelctl_type_info& InterfaceInfo();

}  // namespace vctl
