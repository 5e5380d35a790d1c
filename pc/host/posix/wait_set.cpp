// The wait set on POSIX: a handle is a file descriptor, the wait is poll().
#include "pc/host/wait_set.h"

#include <poll.h>

namespace pc::host {

bool AddWait(WaitSet* set, WaitHandle handle, uint8_t wakeOn) {
  // Refusing an entry once the set is full keeps count within the fixed fds array that WaitOnSet
  // fills.
  if (handle == kNoWaitHandle || wakeOn == 0 || set->count >= kMaxWaitEntries) return false;
  set->entries[set->count++] = WaitEntry{handle, wakeOn, 0};
  return true;
}

int WaitOnSet(WaitSet* set, int timeoutMs) {
  pollfd fds[kMaxWaitEntries];
  for (int i = 0; i < set->count; ++i) {
    const WaitEntry& e = set->entries[i];
    short events = static_cast<short>(((e.wakeOn & kWaitInput) ? POLLIN : 0) | ((e.wakeOn & kWaitOutput) ? POLLOUT : 0));
    fds[i] = pollfd{static_cast<int>(e.handle), events, 0};
  }
  int ready = poll(fds, static_cast<nfds_t>(set->count), timeoutMs);
  for (int i = 0; i < set->count; ++i) {
    // After a timeout or an error every revents counts as 0, so no readiness from an earlier wait
    // stays in the entries.
    short r = ready > 0 ? fds[i].revents : 0;
    // poll reports hangup, error and a bad descriptor unasked, so an entry waiting only for input
    // can still get kWaitGone.
    set->entries[i].ready = static_cast<uint8_t>(((r & POLLIN) ? kWaitInput : 0) | ((r & POLLOUT) ? kWaitOutput : 0) |
                                                 ((r & (POLLHUP | POLLERR | POLLNVAL)) ? kWaitGone : 0));
  }
  return ready < 0 ? -1 : ready;
}

uint8_t WaitReadiness(const WaitSet& set, WaitHandle handle) {
  for (int i = 0; i < set.count; ++i)
    if (set.entries[i].handle == handle) return set.entries[i].ready;
  return 0;
}

// Without descriptors poll is just a timeout, which a signal can cut short.
void SleepMs(unsigned ms) { poll(nullptr, 0, static_cast<int>(ms)); }

}  // namespace pc::host
