/*
 * Holds typed keys in one ring that the calls here share: BiosStuffKey adds at the tail and
 * BiosReadKey takes from the head. Equal indices mean empty. BiosPeekKey looks without sleeping,
 * while the other two reading calls go through WaitIdle when the ring is empty.
 */
#include "pc/bios_keyboard.h"

#include <array>

#include "pc/idle.h"
#include "pc/machine.h"

namespace pc {

// The BIOS type-ahead buffer: 16 words, one always free, so 15 keys.
static struct {
  std::array<uint16_t, 16> buffer{};
  unsigned head = 0;
  unsigned tail = 0;
} keyboard;

static bool BufferEmpty() { return keyboard.head == keyboard.tail; }

bool BiosKeyBufferFull() { return (keyboard.tail + 1) % keyboard.buffer.size() == keyboard.head; }

bool BiosStuffKey(uint16_t key) {
  // With head 0 and tail 15, next wraps to 0 and the key is refused; storing it would make the
  // full ring look empty.
  unsigned next = (keyboard.tail + 1) % keyboard.buffer.size();
  if (next == keyboard.head) return false;
  keyboard.buffer[keyboard.tail] = key;
  keyboard.tail = next;
  return true;
}

bool BiosKeyAvailable() {
  Service();
  if (BufferEmpty()) WaitIdle();
  return !BufferEmpty();
}

bool BiosPeekKey(uint16_t* key) {
  Service();
  CollectKeys();
  if (BufferEmpty()) return false;
  *key = keyboard.buffer[keyboard.head];
  return true;
}

uint16_t BiosReadKey() {
  Service();
  while (BufferEmpty()) WaitIdle();
  NoteKeyTaken();
  uint16_t key = keyboard.buffer[keyboard.head];
  keyboard.head = (keyboard.head + 1) % keyboard.buffer.size();
  return key;
}

void ResetKeyboard() { keyboard.head = keyboard.tail = 0; }

}  // namespace pc
