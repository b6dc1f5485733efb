// The short time slices change the slice only: a thread keeps its policy and
// its nice value, and one under the idle policy is left alone.
#include "app/desktop/time_slice.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <thread>

namespace br {
namespace {

struct SchedAttr {  // the kernel's first sched_attr
  uint32_t size, sched_policy;
  uint64_t sched_flags;
  int32_t sched_nice;
  uint32_t sched_priority;
  uint64_t sched_runtime, sched_deadline, sched_period;
};

SchedAttr ReadAttr() {
  SchedAttr attr{};
  EXPECT_EQ(syscall(SYS_sched_getattr, 0, &attr, sizeof attr, 0), 0);
  return attr;
}

bool KeepsOwnSlices() {
  utsname u{};
  int major = 0, minor = 0;
  return uname(&u) == 0 && std::sscanf(u.release, "%d.%d", &major, &minor) == 2 &&
         (major > 6 || (major == 6 && minor >= 12));
}

TEST(TimeSlice, ChangesTheSliceOnlyAndLeavesIdleThreadsAlone) {
  struct Case {
    const char* name;
    int policy;
    int nice;
    bool taken;
  };
  const Case cases[] = {
      {"ordinary, niced", SCHED_OTHER, 5, true},
      {"batch", SCHED_BATCH, 3, true},
      {"idle", SCHED_IDLE, 0, false},
  };
  constexpr std::chrono::microseconds kSlice{400};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A thread of its own, so the test's thread keeps its settings.
    std::thread([&] {
      const sched_param none{};
      ASSERT_EQ(sched_setscheduler(0, c.policy, &none), 0);
      ASSERT_EQ(setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), c.nice), 0);
      const SchedAttr before = ReadAttr();
      EXPECT_EQ(AskForShortTimeSlices(kSlice), c.taken);
      const SchedAttr after = ReadAttr();
      EXPECT_EQ(after.sched_policy, static_cast<uint32_t>(c.policy));
      EXPECT_EQ(after.sched_nice, c.nice);
      EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(gettid())), c.nice);
      // Linux 6.12 and later keep a thread's own slice and report it.
      if (!c.taken) {
        EXPECT_EQ(after.sched_runtime, before.sched_runtime);
      } else if (KeepsOwnSlices()) {
        EXPECT_EQ(after.sched_runtime, 400000u);
      }
    }).join();
  }
}

}  // namespace
}  // namespace br
