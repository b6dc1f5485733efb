/*
 * Asks the sound server for its name over a private libpulse main loop, run on the calling thread
 * until the answer, a failure or the deadline. The table of library functions is filled once and
 * shared by later calls, while loop, context and operation last for one call. The callback writes
 * into the caller's string from inside the loop, so without an answer the name stays empty.
 */
#include "sound/device/pulse_server_name.h"

#include <dlfcn.h>

#include <chrono>
#include <thread>

namespace br {
namespace {

// The few libpulse calls needed, declared here: the library is reached at
// run time, as SDL reaches it, so the game needs it only where it is there.
struct PaMainloop;
struct PaMainloopApi;
struct PaContext;
struct PaOperation;
// Read only through libpulse's own pointer, so later fields can be left out, but the order and
// types of these must match the library's.
struct PaServerInfo {  // the leading fields of libpulse's server info
  const char* user_name;
  const char* host_name;
  const char* server_version;
  const char* server_name;
};
using ServerInfoCallback = void (*)(PaContext*, const PaServerInfo*, void*);

// With no libpulse header included, these must equal the library's enum values.
constexpr int kContextReady = 4;
constexpr int kContextFailed = 5;
constexpr int kContextTerminated = 6;
constexpr int kOperationRunning = 0;
constexpr int kNoAutospawn = 1;  // never start a server just to ask its name

// dlsym returns untyped addresses, so the compiler cannot check these signatures against the
// library.
struct Pulse {
  PaMainloop* (*mainloop_new)();
  PaMainloopApi* (*mainloop_get_api)(PaMainloop*);
  int (*mainloop_iterate)(PaMainloop*, int, int*);
  void (*mainloop_free)(PaMainloop*);
  PaContext* (*context_new)(PaMainloopApi*, const char*);
  int (*context_connect)(PaContext*, const char*, int, const void*);
  int (*context_get_state)(const PaContext*);
  PaOperation* (*context_get_server_info)(PaContext*, ServerInfoCallback, void*);
  void (*context_disconnect)(PaContext*);
  void (*context_unref)(PaContext*);
  int (*operation_get_state)(const PaOperation*);
  void (*operation_unref)(PaOperation*);
};

template <typename F>
bool Find(void* lib, const char* name, F* f) {
  *f = reinterpret_cast<F>(dlsym(lib, name));
  return *f != nullptr;
}

const Pulse* LoadPulse() {
  // Runs once; a failed load is remembered too, and later calls get null without another try.
  static const Pulse* pulse = []() -> const Pulse* {
    void* lib = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) return nullptr;
    static Pulse p;
    const bool all = Find(lib, "pa_mainloop_new", &p.mainloop_new) &&
                     Find(lib, "pa_mainloop_get_api", &p.mainloop_get_api) &&
                     Find(lib, "pa_mainloop_iterate", &p.mainloop_iterate) &&
                     Find(lib, "pa_mainloop_free", &p.mainloop_free) &&
                     Find(lib, "pa_context_new", &p.context_new) &&
                     Find(lib, "pa_context_connect", &p.context_connect) &&
                     Find(lib, "pa_context_get_state", &p.context_get_state) &&
                     Find(lib, "pa_context_get_server_info", &p.context_get_server_info) &&
                     Find(lib, "pa_context_disconnect", &p.context_disconnect) &&
                     Find(lib, "pa_context_unref", &p.context_unref) &&
                     Find(lib, "pa_operation_get_state", &p.operation_get_state) &&
                     Find(lib, "pa_operation_unref", &p.operation_unref);
    return all ? &p : nullptr;  // stays loaded: SDL holds it too
  }();
  return pulse;
}

// Runs inside mainloop_iterate; the name is copied because info belongs to libpulse and lasts only
// for the callback.
void KeepName(PaContext*, const PaServerInfo* info, void* out) {
  if (info != nullptr && info->server_name != nullptr)
    *static_cast<std::string*>(out) = info->server_name;
}

}  // namespace

std::string PulseServerName() {
  const Pulse* pa = LoadPulse();
  if (pa == nullptr) return {};
  PaMainloop* loop = pa->mainloop_new();
  if (loop == nullptr) return {};
  std::string name;
  PaContext* context = pa->context_new(pa->mainloop_get_api(loop), "Beatrecall");
  if (context != nullptr && pa->context_connect(context, nullptr, kNoAutospawn, nullptr) >= 0) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    PaOperation* asking = nullptr;
    while (std::chrono::steady_clock::now() < give_up) {
      // Zero means do not block, so the deadline is checked even when the server is silent; the
      // sleep below keeps the loop from spinning.
      pa->mainloop_iterate(loop, 0, nullptr);
      const int state = pa->context_get_state(context);
      if (state == kContextFailed || state == kContextTerminated) break;
      // Ready is seen on every later round, so the null check keeps the request to one.
      if (state == kContextReady && asking == nullptr)
        asking = pa->context_get_server_info(context, &KeepName, &name);
      if (asking != nullptr && pa->operation_get_state(asking) != kOperationRunning) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (asking != nullptr) pa->operation_unref(asking);
    pa->context_disconnect(context);
  }
  if (context != nullptr) pa->context_unref(context);
  // Freed last, because the context works through this loop's API.
  pa->mainloop_free(loop);
  return name;
}

}  // namespace br
