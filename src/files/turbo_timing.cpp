#include "files/turbo_timing.h"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <memory>

namespace talvoc {

// --- How LD-BYTES times the tape ------------------------------------------------
//
// LD-EDGE-1 waits (LD-DELAY), then samples the EAR bit once each pass of
// LD-SAMPLE, 59 T-states a pass, counting the passes in B: the pass that
// wraps B to 0 is its time-out. An edge is seen by the first sample at or
// after it: one that passed before the first sample is seen by that sample,
// later than one pass; two that passed are not seen at all (the level is
// back).
// The T-states are those of the emulated machine, which has no contention.
namespace {

constexpr int kPass = 59;
// From LD-EDGE-1's first instruction to the IN of its first pass; from a
// pass's first instruction to its IN; from the IN that saw an edge to the
// return; from a pass's first instruction to the return of a time-out.
constexpr int kToFirstSample = 374, kPassToSample = 16, kSampleToReturn = 89, kTimeOutReturn = 15;
// The instructions of LD-START, LD-WAIT and LD-LEADER between the calls.
constexpr int kCall = 17, kRetry = 12 + 5;  // JR NC to LD-BREAK, its RET NZ not taken
constexpr int kToWait = 7 + 10;             // JR NC not taken, LD HL,0415h
// LD-WAIT: DJNZ from B as LD-EDGE-1 left it (13 T-states a turn, 8 the last),
// then 0414h times 256 turns, DEC HL, LD A,H, OR L and JR NZ between them.
constexpr int64_t kWaitAfterFirstTurns = 0x414LL * (13 * 255 + 8) + 0x415LL * (6 + 4 + 4) + 0x414LL * 12 + 7;
constexpr int kLeaderStart = 7 + 7;         // JR NC not taken; LD B,9Ch
constexpr int kLeaderCompare = 7 + 7 + 4;   // JR NC not taken, LD A,C6h, CP B
constexpr int kBackToStart = 12;            // JR NC,LD-START

// From the sample that saw an edge to the first sample for the next edge:
// the second edge of LD-EDGE-2; a pilot pair in LD-LEADER's loop; a pilot
// pulse in LD-SYNC's loop, and the first one after the leader; the second
// sync pulse; a bit in LD-8-BITS, the flag's first bit after the sync
// (LD-MARKER), and a byte's first bit after LD-LOOP stored it, verified it,
// or took it for the flag.
constexpr int kEdge2 = 468, kLeader = 545, kSync = 517, kSyncFirst = 523, kSync2 = 505, kBit = 538, kMarker = 550,
              kByteLoaded = 653, kByteVerified = 655, kByteFlag = 657;
static_assert(kEdge2 == kSampleToReturn + 5 + kToFirstSample);                   // RET NC, into LD-EDGE-1
static_assert(kLeader == kSampleToReturn + 7 + 7 + 4 + 7 + 4 + 12 + 7 + kCall + kCall + kToFirstSample);
static_assert(kBit == kSampleToReturn + 5 + 7 + 4 + 8 + 7 + 10 + kCall + kCall + kToFirstSample);

// An edge seen lag T-states after it, and the pulse after it, length long,
// followed by one next long: how LD-EDGE-1, its first sample first T-states
// after the one that saw the edge, sees the pulse's end.
struct Seen {
  bool ok = false;  // false: the next edge too passed before the sample, the level back
  int lag = 0;      // how late the pulse's end is seen
  int passes = 0;   // the passes of LD-SAMPLE, counted in B
};
Seen NextEdge(int lag, int first, int length, int next) {
  const int firstSample = lag + first;  // from the edge seen
  Seen seen{true, firstSample - length, 1};
  if (length > firstSample) {
    const int more = (length - firstSample + kPass - 1) / kPass;
    seen = {true, firstSample + more * kPass - length, more + 1};
  }
  // The sample that sees the pulse's end must come before the next edge.
  seen.ok = seen.lag < next;
  return seen;
}

// The passes LD-EDGE-2 counts for two pulses of length, the first timed
// from first, and how late it sees the pair's end.
Seen NextPair(int lag, int first, int length, int next) {
  const Seen a = NextEdge(lag, first, length, length);
  if (!a.ok) return a;
  Seen b = NextEdge(a.lag, kEdge2, length, next);
  b.passes += a.passes;
  return b;
}

// --- The pilot: LD-START, LD-WAIT and LD-LEADER ---------------------------------
//
// Once LD-START's LD-EDGE-1 has seen an edge of the pilot, what follows
// depends only on how long after that edge the wait ends: the lag it was
// seen at plus 13 T-states for each turn of LD-WAIT's DJNZ from the B it
// left, 0-3360 T-states over all the places of LD-START's loop where the
// edge may fall (B from 2 to 255 and a lag of 0-58, or B 1 after the pass
// that wrapped it and a lag up to 465).
constexpr int kLongestWait = 58 + 13 * 254;
constexpr int kLongestWaitAfterWrap = kToFirstSample + kCall + kRetry + kTimeOutReturn - kPassToSample + kPass - 1;
static_assert(kLongestWaitAfterWrap == 465);
int WaitOf(int lag, int B) { return lag + 13 * (B - 1); }

// LD-BYTES on a pilot of pulses length long, edge 0 (the one LD-START saw)
// at 0 and edge k at k * length, taking the ROM's own path with its
// T-states: time is that of the next instruction, seen the last edge seen
// (the level in C), B and lag as LD-EDGE-1 left them.
class PilotWalk {
 public:
  explicit PilotWalk(int length) : length_(length) {}
  int64_t time = 0;
  int B = 0;
  int64_t seen = 0;
  int lag = 0;

  bool Edge1() {
    int64_t sample = time + kToFirstSample;
    for (;;) {
      B = (B + 1) & 255;
      if (B == 0) {
        time = sample - kPassToSample + kTimeOutReturn;
        return false;
      }
      const int64_t edges = sample / length_;
      if ((edges & 1) != (seen & 1)) {
        seen = edges;
        lag = static_cast<int>(sample - edges * length_);
        time = sample + kSampleToReturn;
        return true;
      }
      // Straight to the pass whose sample is the first after the next edge.
      const int64_t passes = ((edges + 1) * length_ - sample + kPass - 1) / kPass;
      const int64_t skip = std::min<int64_t>(passes - 1, 255 - B);
      sample += kPass * (skip + 1);
      B += static_cast<int>(skip);
    }
  }
  bool Edge2() {
    time += kCall;
    if (!Edge1()) {
      time += 11;  // RET NC taken
      return false;
    }
    time += 5;
    return Edge1();
  }

 private:
  int64_t length_;
};

int Mod(int64_t a) { return static_cast<int>(((a % kPass) + kPass) % kPass); }

// One try from LD-START's edge, its wait given: LD-WAIT, LD-EDGE-2 on the
// next two edges (the first may have passed during the wait, seen late),
// then LD-LEADER's 256 pairs. Either the leader is read (edge: its last
// edge, lag: how late it was seen), or its first pair, timed from an edge
// seen late, came too short or too long and LD-START saw another edge of
// the pilot (edge, and the wait that follows). The 255 pairs after the
// first are pairs at any lag, that count as pilot (checked by the caller).
struct Try {
  bool read = false;
  int64_t edge = 0;
  int lag = 0;
  int wait = 0;
};
Try TryLeader(int length, int wait) {
  PilotWalk w(length);
  w.time = wait + kSampleToReturn + kToWait + 8 + kWaitAfterFirstTurns;
  w.B = 0;
  bool started = false;
  for (;;) {
    if (started) {
      w.time += kCall;
      if (!w.Edge1()) {
        w.time += kRetry;
        continue;
      }
      return {false, w.seen, 0, WaitOf(w.lag, w.B)};
    }
    started = true;
    w.time += kCall;
    if (!w.Edge2()) {
      w.time += kRetry;
      continue;
    }
    w.time += kLeaderStart;
    w.B = 0x9C;
    w.time += kCall;
    if (!w.Edge2()) {
      w.time += kRetry;
      continue;
    }
    w.time += kLeaderCompare;
    if (w.B <= 0xC6) {
      w.time += kBackToStart;
      continue;
    }
    // Each edge of the pairs after it is seen (lag + F - length) mod 59 late.
    return {true, w.seen + 2 * 255, Mod(w.lag + 255LL * (kLeader + kEdge2 - 2 * length)), 0};
  }
}

// The leader from each wait, through the tries that follow it: the last
// edge of the leader counted from LD-START's edge, and its lag; edge 0
// when the tries go round without end.
class Leader {
 public:
  explicit Leader(int length) : length_(length) {}
  Try From(int wait) {
    State& s = states_[wait];
    if (s.done) return s.end;
    if (s.busy) return {};
    s.busy = true;
    const Try t = TryLeader(length_, wait);
    Try end = t;
    if (!t.read) {
      end = From(t.wait);
      if (end.read) end.edge += t.edge;
    }
    s = {true, false, end};
    return end;
  }

 private:
  struct State {
    bool done = false, busy = false;
    Try end;
  };
  int length_;
  State states_[kLongestWait + 1];
};

// --- The sync and the bits --------------------------------------------------------

// How late the edges at one point of the block may be seen, in T-states.
constexpr int kMaxLag = 4096;
using Lags = std::bitset<kMaxLag>;

// LD-8-BITS on one byte whose first bit starts at an edge seen at one of
// the lags in, its first pair timed from one of firsts with B from firstB,
// the others from kBit with B from B0h: every bit, 0 or 1, must be read as
// it is; out gets the lags its last edge may be seen at.
bool ReadByte(const TurboTimings& t, const Lags& in, std::initializer_list<int> firsts, int firstB, Lags& out) {
  const int shortest = std::min(t.Zero, t.One);
  const std::initializer_list<int> inByte = {kBit};
  Lags at = in;
  for (int bit = 0; bit < 8; ++bit) {
    Lags next;
    for (int lag = 0; lag < kMaxLag; ++lag) {
      if (!at[lag]) continue;
      for (int first : bit == 0 ? firsts : inByte) {
        const int b = bit == 0 ? firstB : 0xB0;
        for (int one : {0, 1}) {
          const Seen pair = NextPair(lag, first, one ? t.One : t.Zero, shortest);
          // Read as 1 when B passes CBh; B wrapped to 0 is a time-out.
          if (!pair.ok || b + pair.passes > 255 || (b + pair.passes > 0xCB) != (one == 1) || pair.lag >= kMaxLag)
            return false;
          next.set(pair.lag);
        }
      }
    }
    at = next;
  }
  out = at;
  return true;
}

}  // namespace

bool LdBytesReadsTurboTimings(const TurboTimings& t) {
  if (t.UsedBits != 8 || t.Pilot <= 0 || t.Sync1 <= 0 || t.Sync2 <= 0 || t.Zero <= 0 || t.One <= 0) return false;
  const int pilot = t.Pilot;
  // LD-LEADER: a pair counted from B = 9Ch must pass C6h and not wrap; in
  // LD-SYNC a pilot pulse counted from C9h must reach D4h and not wrap;
  // whatever the lag, 0-58 T-states, its edges are seen at.
  for (int lag = 0; lag < kPass; ++lag) {
    const Seen pair = NextPair(lag, kLeader, pilot, pilot);
    if (!pair.ok || pair.passes <= 0xC6 - 0x9C || pair.passes > 255 - 0x9C) return false;
    for (int first : {kSync, kSyncFirst}) {
      const Seen pulse = NextEdge(lag, first, pilot, pilot);
      if (!pulse.ok || pulse.passes < 0xD4 - 0xC9 || pulse.passes > 255 - 0xC9) return false;
    }
  }
  // The pilot must last through the wait and the leader from every start:
  // its first edge (edge 1) seen by LD-START at every wait. LD-SYNC then
  // times the pilot's last pulses and the first sync pulse, from each lag
  // its edges are seen at there.
  std::bitset<kPass> syncAfterLeader, syncInLoop;
  auto leader = std::make_unique<Leader>(pilot);
  for (int wait = 0; wait <= kLongestWait; ++wait) {
    const Try end = leader->From(wait);
    const int64_t last = 1 + end.edge;
    if (!end.read || last > t.PilotPulses) return false;
    if (last == t.PilotPulses) {
      syncAfterLeader.set(end.lag);
    } else {
      syncInLoop.set(Mod(end.lag + (kSyncFirst - pilot) + (t.PilotPulses - last - 1) * int64_t{kSync - pilot}));
    }
  }
  // LD-SYNC: the first sync pulse counts at most 10 passes from C9h (B below
  // D4h), and the second ends before B wraps.
  const int shortest = std::min(t.Zero, t.One);
  Lags marker;
  for (int first : {kSync, kSyncFirst}) {
    const auto& lags = first == kSync ? syncInLoop : syncAfterLeader;
    for (int lag = 0; lag < kPass; ++lag) {
      if (!lags[lag]) continue;
      if (lag >= t.Sync1) return false;  // the pilot's last edge and the sync's first lost together
      const Seen sync1 = NextEdge(lag, first, t.Sync1, t.Sync2);
      if (!sync1.ok || sync1.passes >= 0xD4 - 0xC9) return false;
      const Seen sync2 = NextEdge(sync1.lag, kSync2, t.Sync2, shortest);
      if (!sync2.ok || sync1.passes + sync2.passes > 255 - 0xC9 || sync2.lag >= kMaxLag) return false;
      marker.set(sync2.lag);
    }
  }
  // The flag from LD-MARKER, then byte after byte from wherever the one
  // before left the lag, until no byte brings a new one.
  Lags ends;
  if (!ReadByte(t, marker, {kMarker}, 0xB0, ends)) return false;
  for (int round = 0; round < 64; ++round) {
    Lags out;
    if (!ReadByte(t, ends, {kByteLoaded, kByteVerified, kByteFlag}, 0xB2, out)) return false;
    if ((ends | out) == ends) return true;
    ends |= out;
  }
  return false;
}

}  // namespace talvoc
