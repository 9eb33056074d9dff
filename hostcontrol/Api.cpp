// The library's one exported function and the table of C functions it answers.
#include <new>

#include "hostcontrol/Control.h"
#include "hostcontrol/Dispatch.h"
#include "hostcontrol/vantorelctl.h"

struct vantorelctl {
  vctl::Control control;
  int calls = 0;          // calls of the host that are under way (a callback may call in again)
  bool released = false;  // the host has released it; freed once no call is under way
};

namespace {

// Ends the control and frees it.
void Free(vantorelctl* c) {
  ++c->calls;  // a call from a callback of the release itself frees nothing
  c->control.Release();
  delete c;
}

// One call of the host into a control that may run the host's callbacks. A
// callback may release the control: it is then freed when the outermost call
// has finished, never under its feet.
class HostCall {
 public:
  explicit HostCall(vantorelctl* c) : mControl(c) { ++c->calls; }
  ~HostCall() {
    if (--mControl->calls == 0 && mControl->released) Free(mControl);
  }
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;

 private:
  vantorelctl* mControl;
};

vantorelctl* Create() {
  return new (std::nothrow) vantorelctl;
}

void Release(vantorelctl* c) {
  if (!c || c->released) return;
  c->released = true;
  if (c->calls > 0) {
    // From inside a callback: the host lets go of the control now, and may free
    // what it gave the callbacks, so none runs after this returns.
    c->control.SetScriptSink(nullptr, nullptr);
    c->control.SetDiagnosticsSink(nullptr, nullptr);
    return;
  }
  Free(c);
}

vantorelctl_status LoadParameters(vantorelctl* c, vantorelctl_param_reader reader, void* context) {
  if (!c) return VANTORELCTL_NULL_POINTER;
  HostCall call(c);
  return c->control.LoadParameters(reader, context);
}

vantorelctl_status CreateWindow(vantorelctl* c, const char* display, unsigned long parent, int x, int y,
                                int w, int h, unsigned long* window) {
  if (!c) return VANTORELCTL_NULL_POINTER;
  HostCall call(c);
  return c->control.CreateWindow(display, parent, x, y, w, h, window);
}

vantorelctl_status IdsOfNames(vantorelctl* c, const char* const* names, unsigned count, int32_t* ids) {
  return c ? vctl::IdsOfNames(names, count, ids) : VANTORELCTL_NULL_POINTER;
}

vantorelctl_status Invoke(vantorelctl* c, int32_t id, const vantorelctl_args* args,
                          vantorelctl_variant* result, unsigned* argError) {
  if (!c) return VANTORELCTL_NULL_POINTER;
  HostCall call(c);
  return c->control.Invoke(id, args, result, argError);
}

vantorelctl_status TypeInfoCount(vantorelctl* c, unsigned* count) {
  if (!c || !count) return VANTORELCTL_NULL_POINTER;
  *count = 1;
  return VANTORELCTL_OK;
}

vantorelctl_status TypeInfo(vantorelctl* c, unsigned index, const vantorelctl_type_info** info) {
  if (!c) return VANTORELCTL_NULL_POINTER;
  if (index != 0) return VANTORELCTL_BAD_INDEX;
  if (!info) return VANTORELCTL_NULL_POINTER;
  *info = &vctl::InterfaceInfo();
  return VANTORELCTL_OK;
}

int Descriptor(vantorelctl* c) {
  return c ? c->control.Descriptor() : -1;
}

void Dispatch(vantorelctl* c) {
  if (!c) return;
  HostCall call(c);
  c->control.Dispatch();
}

void SetScriptCallback(vantorelctl* c, vantorelctl_text_sink sink, void* context) {
  if (c) c->control.SetScriptSink(sink, context);
}

void SetDiagnosticsCallback(vantorelctl* c, vantorelctl_text_sink sink, void* context) {
  if (c) c->control.SetDiagnosticsSink(sink, context);
}

vantorelctl_state State(vantorelctl* c) {
  return c ? c->control.State() : VANTORELCTL_STATE_IDLE;
}

const char* DrawnText(vantorelctl* c) {
  return c ? c->control.DrawnText() : "";
}

constexpr vantorelctl_api_v1 kApi = {
    sizeof(vantorelctl_api_v1),
    Create,
    Release,
    LoadParameters,
    CreateWindow,
    IdsOfNames,
    Invoke,
    TypeInfoCount,
    TypeInfo,
    Descriptor,
    Dispatch,
    SetScriptCallback,
    SetDiagnosticsCallback,
    State,
    DrawnText,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const vantorelctl_api_v1* vantorelctl_api(int abiVersion) {
  return abiVersion == VANTORELCTL_ABI_VERSION ? &kApi : nullptr;
}
