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

// The T-states of the instructions LD-BYTES runs.
constexpr int kIncR = 4, kDecR = 4, kLdRR = 4, kXorR = 4, kAndR = 4, kOrR = 4, kCpR = 4, kRra = 4, kCpl = 4,
              kScf = 4, kExAfAf = 4, kIncDecRR = 6, kLdRN = 7, kAndN = 7, kOrN = 7, kXorN = 7, kRlR = 8, kIncIX = 10,
              kLdRRNN = 10, kJpNN = 10, kRet = 10, kInAN = 11, kOutNA = 11, kCall = 17, kLdIXdR = 19,
              kLdRIXd = 19;
constexpr int kRetNotTaken = 5, kRetTaken = 11, kJrNotTaken = 7, kJrTaken = 12, kDjnzNotTaken = 8,
              kDjnzTaken = 13;

// The ROM's operands: LD-DELAY's count (LD A,16h), LD-WAIT's (LD HL,0415h);
// the B each loop counts its passes from and the B its CP tests:
// LD-LEADER's pair counts from 9Ch and is pilot above C6h (LD A,C6h; CP
// B); LD-SYNC's pulse counts from C9h and is pilot at D4h or above (CP
// D4h); a bit counts from B0h (B2h for a byte's first bit, after LD-DEC)
// and is a 1 above CBh (LD A,CBh; CP B). B counts up to its wrap (INC B;
// RET Z in LD-SAMPLE), a time-out. LD-LEADER counts its pairs in H up to
// its wrap (INC H; JR NZ).
constexpr int kDelayCount = 0x16, kWaitCount = 0x415;
constexpr int kLeaderB = 0x9C, kLeaderPilotB = 0xC6, kSyncB = 0xC9, kSyncPilotB = 0xD4, kBitB = 0xB0,
              kByteFirstBitB = 0xB2, kOneB = 0xCB;
constexpr int kWrap = 256, kLeaderPairs = 256;

// B after passes counted from b, or 0 when it wrapped: a time-out.
constexpr int CountedB(int b, int passes) { return b + passes >= kWrap ? 0 : b + passes; }
// What LD-LEADER takes for a pilot pair, LD-SYNC for a pilot pulse, by the
// B they leave (0: wrapped).
constexpr bool LeaderPairIsPilot(int b) { return b > kLeaderPilotB; }
constexpr bool SyncPulseIsPilot(int b) { return b >= kSyncPilotB; }

// LD-SAMPLE, one pass: INC B, RET Z, LD A,7Fh, IN A,(FEh), RRA, RET NC,
// XOR C, AND 20h, JR Z,LD-SAMPLE.
constexpr int kPassToSample = kIncR + kRetNotTaken + kLdRN;
constexpr int kPass = kPassToSample + kInAN + kRra + kRetNotTaken + kXorR + kAndN + kJrTaken;
static_assert(kPass == 59);
// From LD-EDGE-1's first instruction to the IN of its first pass: LD A,16h,
// LD-DELAY's DEC A and JR NZ (not taken the last time), AND A.
constexpr int kToFirstSample =
    kLdRN + (kDelayCount - 1) * (kDecR + kJrTaken) + kDecR + kJrNotTaken + kAndR + kPassToSample;
// From the IN that saw an edge to the return: the rest of the pass (JR Z
// not taken), LD A,C, CPL, LD C,A, AND 07h, OR 08h, OUT (FEh),A, SCF, RET.
constexpr int kSampleToReturn = kInAN + kRra + kRetNotTaken + kXorR + kAndN + kJrNotTaken + kLdRR + kCpl + kLdRR +
                                kAndN + kOrN + kOutNA + kScf + kRet;
// From a pass's first instruction to the return of a time-out: INC B, RET Z.
constexpr int kTimeOutReturn = kIncR + kRetTaken;
static_assert(kToFirstSample == 374 && kSampleToReturn == 89);
// The instructions of LD-START, LD-WAIT and LD-LEADER between the calls.
constexpr int kRetry = kJrTaken + kRetNotTaken;  // JR NC to LD-BREAK, its RET NZ not taken
constexpr int kToWait = kJrNotTaken + kLdRRNN;   // JR NC not taken, LD HL,0415h
// LD-WAIT: DJNZ from B as LD-EDGE-1 left it (its turns are the wait), then
// HL's other turns of 256 DJNZ, and DEC HL, LD A,H, OR L and JR NZ after
// each turn.
constexpr int kFullDjnz = (kWrap - 1) * kDjnzTaken + kDjnzNotTaken;
constexpr int64_t kWaitAfterFirstTurns = (kWaitCount - 1) * int64_t{kFullDjnz} +
                                         kWaitCount * int64_t{kIncDecRR + kLdRR + kOrR} +
                                         (kWaitCount - 1) * int64_t{kJrTaken} + kJrNotTaken;
constexpr int kLeaderStart = kJrNotTaken + kLdRN;           // JR NC not taken; LD B,9Ch
constexpr int kLeaderCompare = kJrNotTaken + kLdRN + kCpR;  // JR NC not taken, LD A,C6h, CP B
constexpr int kBackToStart = kJrTaken;                      // JR NC,LD-START

// From the sample that saw an edge to the first sample for the next edge.
// The second edge of LD-EDGE-2: RET NC, into LD-EDGE-1.
constexpr int kEdge2 = kSampleToReturn + kRetNotTaken + kToFirstSample;
// The pairs of LD-LEADER's loop: JR NC, LD A,C6h, CP B, JR NC, INC H, JR NZ
// taken, LD B,9Ch, CALL LD-EDGE-2, CALL LD-EDGE-1.
constexpr int kLeaderLoop = kJrNotTaken + kLdRN + kCpR + kJrNotTaken + kIncR;
constexpr int kLeader = kSampleToReturn + kLeaderLoop + kJrTaken + kLdRN + kCall + kCall + kToFirstSample;
// A pilot pulse in LD-SYNC's loop: JR NC, LD A,B, CP D4h, JR NC taken, LD
// B,C9h, CALL LD-EDGE-1; the first one after the leader (JR NZ not taken).
constexpr int kSync = kSampleToReturn + kJrNotTaken + kLdRR + kLdRN + kJrTaken + kLdRN + kCall + kToFirstSample;
constexpr int kSyncFirst = kSampleToReturn + kLeaderLoop + kJrNotTaken + kLdRN + kCall + kToFirstSample;
// The second sync pulse: JR NC, LD A,B, CP D4h, JR NC not taken, CALL LD-EDGE-1.
constexpr int kSync2 = kSampleToReturn + kJrNotTaken + kLdRR + kLdRN + kJrNotTaken + kCall + kToFirstSample;
// The end of a bit in LD-8-BITS: RET NC, LD A,CBh, CP B, RL L, LD B,B0h.
constexpr int kBitEnd = kRetNotTaken + kLdRN + kCpR + kRlR + kLdRN;
// A bit after a bit: JP NC,LD-8-BITS taken, CALL LD-EDGE-2, CALL LD-EDGE-1.
constexpr int kBit = kSampleToReturn + kBitEnd + kJpNN + kCall + kCall + kToFirstSample;
// The flag's first bit after the sync: RET NC, LD A,C, XOR 03h, LD C,A, LD
// H,00h, LD B,B0h, JR LD-MARKER, LD L,01h and the calls.
constexpr int kMarker = kSampleToReturn + kRetNotTaken + kLdRR + kXorN + kLdRR + kLdRN + kLdRN + kJrTaken + kLdRN +
                        kCall + kCall + kToFirstSample;
// A byte's first bit after its last: JP NC not taken, LD A,H, XOR L, LD H,A,
// LD A,D, OR E, JR NZ,LD-LOOP, EX AF,AF'; then LD-LOOP stores the byte (JR
// NZ, JR NC not taken, LD (IX+0),L, JR LD-NEXT, INC IX), verifies it (JR NC
// to LD-VERIFY, LD A,(IX+0), XOR L, RET NZ, INC IX) or takes it for the
// flag (JR NZ to LD-FLAG, RL C, XOR L, RET NZ, LD A,C, RRA, LD C,A, INC DE,
// JR LD-DEC); LD-DEC's DEC DE, EX AF,AF', LD B,B2h, LD-MARKER's LD L,01h
// and the calls.
constexpr int kAfterByte = kSampleToReturn + kBitEnd + kJpNN + kLdRR + kXorR + kLdRR + kLdRR + kOrR + kJrTaken +
                           kExAfAf;
constexpr int kToNextByte = kIncDecRR + kExAfAf + kLdRN + kLdRN + kCall + kCall + kToFirstSample;
constexpr int kByteLoaded = kAfterByte + kJrNotTaken + kJrNotTaken + kLdIXdR + kJrTaken + kIncIX + kToNextByte;
constexpr int kByteVerified =
    kAfterByte + kJrNotTaken + kJrTaken + kLdRIXd + kXorR + kRetNotTaken + kIncIX + kToNextByte;
constexpr int kByteFlag = kAfterByte + kJrTaken + kRlR + kXorR + kRetNotTaken + kLdRR + kRra + kLdRR + kIncDecRR +
                          kJrTaken + kToNextByte;
static_assert(kEdge2 == 468 && kLeader == 545 && kSync == 517 && kSyncFirst == 523 && kSync2 == 505 &&
              kBit == 538 && kMarker == 550 && kByteLoaded == 653 && kByteVerified == 655 && kByteFlag == 657);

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

// LD-SYNC's own test of a pilot pulse (counted from C9h, reaching D4h
// without wrapping) never decides: every pulse LD-LEADER takes for pilot
// passes it. A pulse of length counts one pass, and one more for each
// kPass T-states it lasts past its first sample, first T-states after the
// edge seen, that edge seen 0 to kPass - 1 late: at most MostPasses, at
// least LeastPasses.
constexpr int MostPasses(int length, int first) { return (length - first + kPass - 1) / kPass + 1; }
constexpr int LeastPasses(int length, int first) { return (length - first - (kPass - 1)) / kPass + 1; }
constexpr int ShortestLeaderPulse() {
  int length = kLeader;
  while (!LeaderPairIsPilot(kLeaderB + MostPasses(length, kLeader) + MostPasses(length, kEdge2))) ++length;
  return length;
}
constexpr int LongestLeaderPulse() {
  int length = ShortestLeaderPulse();
  while (CountedB(kLeaderB, LeastPasses(length + 1, kLeader) + LeastPasses(length + 1, kEdge2)) != 0) ++length;
  return length;
}
static_assert(SyncPulseIsPilot(kSyncB + LeastPasses(ShortestLeaderPulse(), std::max(kSync, kSyncFirst))));
static_assert(CountedB(kSyncB, MostPasses(LongestLeaderPulse(), std::min(kSync, kSyncFirst))) != 0);

// --- The pilot: LD-START, LD-WAIT and LD-LEADER ---------------------------------
//
// Once LD-START's LD-EDGE-1 has seen an edge of the pilot, what follows
// depends only on how long after that edge the wait ends: the lag it was
// seen at plus 13 T-states for each turn of LD-WAIT's DJNZ from the B it
// left, 0-3360 T-states over all the places of LD-START's loop where the
// edge may fall (B from 2 to 255 and a lag of 0-58, or B 1 after the pass
// that wrapped it and a lag up to 465).
constexpr int kLongestWait = kPass - 1 + kDjnzTaken * (kWrap - 2);
constexpr int kLongestWaitAfterWrap = kToFirstSample + kCall + kRetry + kTimeOutReturn - kPassToSample + kPass - 1;
static_assert(kLongestWaitAfterWrap == 465);
int WaitOf(int lag, int B) { return lag + kDjnzTaken * (B - 1); }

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
      B = CountedB(B, 1);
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
      const int64_t skip = std::min<int64_t>(passes - 1, kWrap - 1 - B);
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
  w.time = wait + kSampleToReturn + kToWait + kDjnzNotTaken + kWaitAfterFirstTurns;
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
    w.B = kLeaderB;
    w.time += kCall;
    if (!w.Edge2()) {
      w.time += kRetry;
      continue;
    }
    w.time += kLeaderCompare;
    if (!LeaderPairIsPilot(w.B)) {
      w.time += kBackToStart;
      continue;
    }
    // Each edge of the pairs after it is seen (lag + F - length) mod 59 late.
    constexpr int kMorePairs = kLeaderPairs - 1;
    return {true, w.seen + 2 * kMorePairs, Mod(w.lag + int64_t{kMorePairs} * (kLeader + kEdge2 - 2 * length)), 0};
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
        for (int one : {0, 1}) {
          const Seen pair = NextPair(lag, first, one ? t.One : t.Zero, shortest);
          const int b = CountedB(bit == 0 ? firstB : kBitB, pair.passes);
          if (!pair.ok || b == 0 || (b > kOneB) != (one == 1) || pair.lag >= kMaxLag) return false;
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
  // LD-LEADER's pairs after its first, whatever the lag, 0-58 T-states,
  // their edges are seen at (LD-SYNC's own test of a pilot pulse then
  // never decides).
  for (int lag = 0; lag < kPass; ++lag) {
    const Seen pair = NextPair(lag, kLeader, pilot, pilot);
    if (!pair.ok || !LeaderPairIsPilot(CountedB(kLeaderB, pair.passes))) return false;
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
      const int b1 = CountedB(kSyncB, sync1.passes);
      if (!sync1.ok || b1 == 0 || SyncPulseIsPilot(b1)) return false;
      const Seen sync2 = NextEdge(sync1.lag, kSync2, t.Sync2, shortest);
      if (!sync2.ok || CountedB(b1, sync2.passes) == 0 || sync2.lag >= kMaxLag) return false;
      marker.set(sync2.lag);
    }
  }
  // The flag from LD-MARKER, then byte after byte from wherever the one
  // before left the lag, until no byte brings a new one.
  Lags ends;
  if (!ReadByte(t, marker, {kMarker}, kBitB, ends)) return false;
  for (int round = 0; round < 64; ++round) {
    Lags out;
    if (!ReadByte(t, ends, {kByteLoaded, kByteVerified, kByteFlag}, kByteFirstBitB, out)) return false;
    if ((ends | out) == ends) return true;
    ends |= out;
  }
  return false;
}

}  // namespace talvoc
