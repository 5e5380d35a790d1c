// The wait set on Windows: a handle is a waitable object (an event, the
// console input), the wait is WaitForMultipleObjects. What an entry waits
// for is the owner's business: the serial device and the printer give the
// event of their pending operation, so input and output are both "signalled".
#include "pc/host/wait_set.h"

#include <windows.h>

namespace pc::host {

bool AddWait(WaitSet* set, WaitHandle handle, uint8_t wakeOn) {
  if (handle == kNoWaitHandle || handle == 0 || wakeOn == 0 || set->count >= kMaxWaitEntries) return false;
  set->entries[set->count++] = WaitEntry{handle, wakeOn, 0};
  return true;
}

int WaitOnSet(WaitSet* set, int timeoutMs) {
  HANDLE handles[kMaxWaitEntries];
  for (int i = 0; i < set->count; ++i) {
    handles[i] = reinterpret_cast<HANDLE>(set->entries[i].handle);
    set->entries[i].ready = 0;
  }
  DWORD timeout = timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs);
  if (set->count == 0) {
    Sleep(timeout);
    return 0;
  }
  DWORD result = WaitForMultipleObjects(static_cast<DWORD>(set->count), handles, FALSE, timeout);
  if (result == WAIT_TIMEOUT) return 0;
  if (result == WAIT_FAILED) return -1;
  // The first signalled one; the others that are signalled too count as well.
  int ready = 0;
  for (int i = 0; i < set->count; ++i) {
    if (WaitForSingleObject(handles[i], 0) != WAIT_OBJECT_0) continue;
    set->entries[i].ready = set->entries[i].wakeOn;
    ++ready;
  }
  return ready;
}

uint8_t WaitReadiness(const WaitSet& set, WaitHandle handle) {
  for (int i = 0; i < set.count; ++i)
    if (set.entries[i].handle == handle) return set.entries[i].ready;
  return 0;
}

void SleepMs(unsigned ms) { Sleep(ms); }

}  // namespace pc::host
