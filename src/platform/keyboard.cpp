// keyboard.cpp - the BIOS keyboard ring in segment 0040h and the overflow
// queue behind it. The ring holds 16 words between 001Eh and 003Dh; one slot
// stays free so that head = tail means empty, which leaves room for 15 keys.
// Keys a console produces beyond that wait in g_platform.key_queue and move
// into the ring as the program takes keys out, so no key is lost and a look
// into the ring never sees more than 15. Beside each slot the platform keeps
// the slot's whole event (the typed character, the mouse cell).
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

KeyEvent& SlotEvent(std::uint16_t p) {
  return g_platform
      .ring_events[static_cast<std::size_t>((p - kBiosKbdStart) / 2)];
}

// The event of the slot at p: the one kept beside it, or its word alone
// when the word was changed behind the ring's back.
KeyEvent EventAt(std::uint16_t p) {
  const std::uint16_t word = BiosWord(p);
  const KeyEvent& kept = SlotEvent(p);
  return kept.word == word ? kept : KeyEvent{.word = word};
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

bool RingPushRaw(const KeyEvent& event) {
  RingCheckPointers();
  const std::uint16_t tail = BiosWord(kBiosKbdTail);
  const std::uint16_t new_tail = RingNext(tail);
  if (new_tail == BiosWord(kBiosKbdHead)) {
    return false;
  }
  SetBiosWord(tail, event.word);
  SlotEvent(tail) = event;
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
  return RingPushRaw(KeyEvent{.word = word});
}

bool KbdRingPushEvent(const KeyEvent& event) {
  return RingPushRaw(event);
}

bool KbdRingPop(std::uint16_t* word) {
  KeyEvent event;
  if (!KbdRingPopEvent(&event)) {
    return false;
  }
  *word = event.word;
  return true;
}

bool KbdRingPopEvent(KeyEvent* event) {
  RingCheckPointers();
  RefillFromQueue();
  const std::uint16_t head = BiosWord(kBiosKbdHead);
  if (head == BiosWord(kBiosKbdTail)) {
    return false;
  }
  *event = EventAt(head);
  SetBiosWord(kBiosKbdHead, RingNext(head));
  RefillFromQueue();
  return true;
}

bool KbdRingPeekEvent(KeyEvent* event) {
  RingCheckPointers();
  const std::uint16_t head = BiosWord(kBiosKbdHead);
  if (head == BiosWord(kBiosKbdTail)) {
    return false;
  }
  *event = EventAt(head);
  return true;
}

bool KbdRingEmpty() {
  RingCheckPointers();
  return BiosWord(kBiosKbdHead) == BiosWord(kBiosKbdTail) &&
         g_platform.key_queue.empty();
}

void KbdEnqueue(std::uint16_t word) {
  KbdEnqueueEvent(KeyEvent{.word = word});
}

void KbdEnqueueEvent(const KeyEvent& event) {
  if (g_platform.too_small && event.word != kWordResize) {
    return;  // typed while the notice shows
  }
  if (g_platform.key_queue.empty() && RingPushRaw(event)) {
    return;
  }
  g_platform.key_queue.push_back(event);
}

}  // namespace virno
