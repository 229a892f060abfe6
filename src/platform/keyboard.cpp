// keyboard.cpp - the BIOS keyboard ring in segment 0040h and the overflow
// queue behind it. The ring holds 16 words between 001Eh and 003Dh; one slot
// stays free so that head = tail means empty, which leaves room for 15 keys.
// Keys a console produces beyond that wait in g_platform.key_queue and move
// into the ring as the program takes keys out, so no key is lost and a look
// into the ring never sees more than 15.
#include "platform/platform.h"

namespace virno {

namespace {

bool RingPointerValid(std::uint16_t p) {
  return p >= kBiosKbdStart && p <= kBiosKbdLast && (p & 1) == 0;
}

std::uint16_t RingNext(std::uint16_t p) {
  p = static_cast<std::uint16_t>(p + 2);
  return p > kBiosKbdLast ? kBiosKbdStart : p;
}

// Puts head and tail back to an empty ring when either has been set to a
// value outside the ring, so that no access leaves the data area.
void RingCheckPointers() {
  if (!RingPointerValid(BiosWord(kBiosKbdHead)) ||
      !RingPointerValid(BiosWord(kBiosKbdTail))) {
    SetBiosWord(kBiosKbdHead, kBiosKbdStart);
    SetBiosWord(kBiosKbdTail, kBiosKbdStart);
  }
}

bool RingPushRaw(std::uint16_t word) {
  RingCheckPointers();
  const std::uint16_t tail = BiosWord(kBiosKbdTail);
  const std::uint16_t new_tail = RingNext(tail);
  if (new_tail == BiosWord(kBiosKbdHead)) {
    return false;
  }
  SetBiosWord(tail, word);
  SetBiosWord(kBiosKbdTail, new_tail);
  return true;
}

void RefillFromQueue() {
  auto& queue = g_platform.key_queue;
  while (!queue.empty() && RingPushRaw(queue.front())) {
    queue.pop_front();
  }
}

}  // namespace

bool KbdRingPush(std::uint16_t word) {
  return RingPushRaw(word);
}

bool KbdRingPop(std::uint16_t* word) {
  RingCheckPointers();
  RefillFromQueue();
  const std::uint16_t head = BiosWord(kBiosKbdHead);
  if (head == BiosWord(kBiosKbdTail)) {
    return false;
  }
  *word = BiosWord(head);
  SetBiosWord(kBiosKbdHead, RingNext(head));
  RefillFromQueue();
  return true;
}

bool KbdRingEmpty() {
  RingCheckPointers();
  return BiosWord(kBiosKbdHead) == BiosWord(kBiosKbdTail) &&
         g_platform.key_queue.empty();
}

void KbdEnqueue(std::uint16_t word) {
  if (g_platform.key_queue.empty() && RingPushRaw(word)) {
    return;
  }
  g_platform.key_queue.push_back(word);
}

}  // namespace virno
