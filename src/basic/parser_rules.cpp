// The rule of every keyword: what may follow it, the hint template shown at
// each step, the item it produces and the message a wrong item gives. Most
// rules are a fixed list of items for MatchTemplate; the others are written
// out below.
#include "basic/parser_internal.h"

namespace talvoc::basic {

using namespace parser_detail;

namespace {

using Parts = std::vector<std::string_view>;
using Items = std::vector<int>;

// A fixed-shape rule.
struct FixedRule {
  // Heads the hint template of the keyword, and ends in a space because the parts are written
  // straight after it.
  std::string_view prefix;
  // Passed to MatchTemplate with the items. Functions of one operand, such as ABS, carry 11, so
  // their operand binds tightly, while the 4 of NOT is low enough to let a comparison in.
  // Statements, colour items, print items and the bracketed functions use 0.
  int priority;
  // What must follow the keyword, in order: an item kind, a keyword code or a plain character such
  // as ','. SIOptional means the rule may end at that point. A statement closes its list with
  // SIEol, but functions, colour items and print items do not, since more text can follow them on
  // the line.
  Items items;
  // The hint texts, matched to items by position. SIOptional therefore needs an empty part to hold
  // its place: CLEAR has SIOptional, SINumExpr, SIEol against "", "Address". The closing SIEol has
  // no part unless the rule is nothing but SIEol, where it shows "[No Parameters]".
  Parts parts;
  // The item a complete match produces, for example SIStatement for BEEP, SIColourItem for INK or
  // SIStrExpr for CHR$. It decides where the result may stand in a larger line.
  int kind;
};

// Finds the table rule for a keyword by a linear search, or gives nullptr when the keyword has
// none. The table is a function-local static, built on the first call and kept until the program
// ends, so callers may hold the returned pointer but must not free it.
const FixedRule* FindFixedRule(int code) {
  static const Parts kNoParameters = {T(TV_N "[No Parameters]")};
  static const Parts kValue = {"Value"};
  static const Parts kRadians = {"Radians"};
  static const Parts kString = {"String"};
  static const Parts kState = {"State (0/1)"};
  static const Parts kColour = {"Colour (0..7)"};
  static const Parts kLineNumber = {"", "Line Number"};
  static const Parts kYX = {"( ", "Y", ", ", "X ", ")"};
  static const Parts kXY = {"( ", "X", ", ", "Y ", ")"};
  static const Items kEnd = {SIEol};
  static const Items kNum = {SINumExpr};
  static const Items kStr = {SIStrExpr};
  static const Items kNumEnd = {SINumExpr, SIEol};
  // SIOptional comes first, so the number may be left out altogether: both RUN and RUN 100 match
  // this list.
  static const Items kOptNumEnd = {SIOptional, SINumExpr, SIEol};
  static const Items kTwoNumEnd = {SINumExpr, ',', SINumExpr, SIEol};
  static const Items kTwoNum = {SINumExpr, ',', SINumExpr};
  static const Items kBracketPair = {'(', SINumExpr, ',', SINumExpr, ')'};
  // Builds the eight strings of PLAY in a loop. Each string is followed by SIOptional and a comma,
  // so the statement may stop after one channel or go on to the next: PLAY a$ and PLAY a$,b$ both
  // match. The list has 8 * 3 + 1 = 25 items.
  static const Items kPlayItems = [] {
    Items items;
    for (int i = 0; i < 8; ++i) items.insert(items.end(), {SIStrExpr, SIOptional, ','});
    items.push_back(SIEol);
    return items;
  }();

  // A new entry must keep items and parts in step, position by position, or the hint would
  // describe the wrong item. Keywords whose shape depends on what has been read so far, such as
  // PRINT or LOAD, are handled in CheckerRules::Run and have no entry here.
  static const std::vector<std::pair<int, FixedRule>> kRules = {
      {KwBeep, {"BEEP ", 0, kTwoNumEnd, {"Duration", ", ", "Pitch"}, SIStatement}},
      {KwBorder, {"BORDER ", 0, kNumEnd, kColour, SIStatement}},
      {KwClear, {"CLEAR ", 0, kOptNumEnd, {"", "Address"}, SIStatement}},
      {KwClose, {"CLOSE ", 0, {'#', SINumExpr, SIEol}, {"#", "Channel"}, SIStatement}},
      {KwCls, {"CLS ", 0, kEnd, kNoParameters, SIStatement}},
      {KwContinue, {"CONTINUE ", 0, kEnd, kNoParameters, SIStatement}},
      {KwNew, {"NEW ", 0, kEnd, kNoParameters, SIStatement}},
      {KwReturn, {"RETURN ", 0, kEnd, kNoParameters, SIStatement}},
      {KwSpectrum, {"SPECTRUM ", 0, kEnd, kNoParameters, SIStatement}},
      {KwStop, {"STOP ", 0, kEnd, kNoParameters, SIStatement}},
      {KwFor,
       {"FOR ", 0, {SINumVarSL, '=', SINumExpr, KwTo, SINumExpr, SIOptional, KwStep, SINumExpr, SIEol},
        {"Var", " = ", "Start", " TO ", "End", "", " STEP ", "Increment"}, SIStatement}},
      {KwGoSub, {"GO SUB ", 0, kNumEnd, {"Line Number"}, SIStatement}},
      {KwGoTo, {"GO TO ", 0, kNumEnd, {"Line Number"}, SIStatement}},
      {KwIf,
       {"IF ", 0, {SINumExpr, KwThen, SIOptional, SIStatement, SIEol}, {"Expression", " THEN ", "", "Statement"},
        SIStatement}},
      {KwLlist, {"LLIST ", 0, kOptNumEnd, kLineNumber, SIStatement}},
      {KwMove, {"MOVE ", 0, {SIStrExpr, KwTo, SIStrExpr, SIEol}, {"Filename", " TO ", "Filename"}, SIStatement}},
      {KwNext, {"NEXT ", 0, {SINumVarSL, SIEol}, {"For-Variable"}, SIStatement}},
      {KwOpen,
       {"OPEN ", 0, {'#', SINumExpr, ',', SIStrExpr, SIEol}, {"#", "Channel", ", ", "Stream"}, SIStatement}},
      {KwOut, {"OUT ", 0, kTwoNumEnd, {"Port", ", ", "Byte"}, SIStatement}},
      {KwPause, {"PAUSE ", 0, kNumEnd, {"Duration (Frames)"}, SIStatement}},
      {KwPlay,
       {"PLAY ", 0, kPlayItems,
        {"Channel1", "", ", ", "Channel2", "", ", ", "Channel3", "", ", ", "Midi1", "", ", ", "Midi2", "", ", ",
         "Midi3", "", ", ", "Midi4", "", ", ", "Midi5"},
        SIStatement}},
      {KwPoke, {"POKE ", 0, kTwoNumEnd, {"Address", ", ", "Byte"}, SIStatement}},
      {KwRandomize, {"RANDOMIZE ", 0, kOptNumEnd, {"", "Seed"}, SIStatement}},
      {KwRestore, {"RESTORE ", 0, kOptNumEnd, kLineNumber, SIStatement}},
      {KwRun, {"RUN ", 0, kOptNumEnd, kLineNumber, SIStatement}},
      {KwBright, {"BRIGHT ", 0, kNum, kState, SIColourItem}},
      {KwFlash, {"FLASH ", 0, kNum, kState, SIColourItem}},
      {KwInverse, {"INVERSE ", 0, kNum, kState, SIColourItem}},
      {KwOver, {"OVER ", 0, kNum, kState, SIColourItem}},
      {KwInk, {"INK ", 0, kNum, kColour, SIColourItem}},
      {KwPaper, {"PAPER ", 0, kNum, kColour, SIColourItem}},
      {KwAt, {"AT ", 0, kTwoNum, {"Y", ", ", "X"}, SIPrintItem}},
      {KwTab, {"TAB ", 0, kNum, {"Tab-Stop"}, SIPrintItem}},
      {KwAbs, {"ABS ", 11, kNum, kValue, SINumExpr}},
      {KwAcs, {"ACS ", 11, kNum, kValue, SINumExpr}},
      {KwAsn, {"ASN ", 11, kNum, kValue, SINumExpr}},
      {KwAtn, {"ATN ", 11, kNum, kValue, SINumExpr}},
      {KwInt, {"INT ", 11, kNum, kValue, SINumExpr}},
      {KwLn, {"LN ", 11, kNum, kValue, SINumExpr}},
      // NOT takes a comparison as its operand ('NOT a$=""' is NOT (a$="")).
      {KwNot, {"NOT ", 4, kNum, kValue, SINumExpr}},
      {KwSgn, {"SGN ", 11, kNum, kValue, SINumExpr}},
      {KwSqr, {"SQR ", 11, kNum, kValue, SINumExpr}},
      {KwCos, {"COS ", 11, kNum, kRadians, SINumExpr}},
      {KwSin, {"SIN ", 11, kNum, kRadians, SINumExpr}},
      {KwTan, {"TAN ", 11, kNum, kRadians, SINumExpr}},
      {KwExp, {"EXP ", 11, kNum, {"Power"}, SINumExpr}},
      {KwIn, {"IN ", 11, kNum, {"Port"}, SINumExpr}},
      {KwPeek, {"PEEK ", 11, kNum, {"Address"}, SINumExpr}},
      {KwCode, {"CODE ", 11, kStr, kString, SINumExpr}},
      {KwLen, {"LEN ", 11, kStr, kString, SINumExpr}},
      {KwVal, {"VAL ", 11, kStr, kString, SINumExpr}},
      {KwChrS, {"CHR$ ", 11, kNum, kValue, SIStrExpr}},
      {KwStrS, {"STR$ ", 11, kNum, kValue, SIStrExpr}},
      {KwValS, {"VAL$ ", 11, kStr, kString, SIStrExpr}},
      {KwUsr, {"USR ", 11, {SIAnyExpr}, {"Address/UDG-String"}, SINumExpr}},
      {KwBin, {"BIN ", 11, {SIOptional, SIBinNumber}, {"", "Binary Number"}, SINumExpr}},
      {KwAttr, {"ATTR ", 0, kBracketPair, kYX, SINumExpr}},
      {KwPoint, {"POINT ", 0, kBracketPair, kXY, SINumExpr}},
      {KwScreenS, {"SCREEN$ ", 0, kBracketPair, kXY, SIStrExpr}},
  };
  // The loop binds by reference, so the address returned is that of the entry in the static table
  // and not of a copy that dies with the loop.
  for (const auto& [c, rule] : kRules)
    if (c == code) return &rule;
  return nullptr;
}

}  // namespace

// The hand-written rules, with the checker's state at hand.
class CheckerRules {
 public:
  // Keeps references to the checker, the caller's index and the stack, so an object must not
  // outlive the call that made it. Moving index_ moves the caller's position too.
  CheckerRules(SyntaxChecker& checker, int& index, const TParseStack& stack)
      : c_(checker), index_(index), stack_(stack) {}

  // Checks what follows the keyword and returns the kind of item produced, which is above 0. A
  // result of 0 means the text ended too soon and a negative one means a wrong item, which is why
  // the rules test r <= 0 and hand the value straight back.
  int Run(int code);

 private:
  // The item at the current position, without consuming it. A rule moves on by incrementing index_
  // itself once it has accepted the item.
  int At() const { return stack_.ItemTypeAt(index_); }
  int At(int i) const { return stack_.ItemTypeAt(i); }
  bool AtEnd() const { return At() == SIEol; }
  // Sets the hint for the step about to be checked. It must be set before the check, because a
  // rule that returns early leaves the last template standing. In the texts TV_B comes before the
  // part wanted next and TV_N before the parts that are not.
  void Template(std::string_view t) { c_.currentTemplate_ = std::string(t); }
  // Replaces the set of expected items and does not add to it, so a step with several choices must
  // list them together.
  void Expect(std::initializer_list<int> items) { c_.expectedItems_ = MakeSet(items); }
  // A wrong item: 0 when the text merely ended, else -1.
  int Fail(std::string_view message) {
    c_.currentMessage_ = std::string(message);
    return AtEnd() ? 0 : kCodeError;
  }
  // Reads an expression at priority 0 without insisting on a kind or setting a message here. It
  // suits a caller that must look at the kind before deciding what to do, as PlotDrawCircle does
  // with colour items.
  int Scan(int expected) { return c_.ScanExpression(index_, stack_, 0, false, expected); }
  // An expression whose kind is in accepted must follow.
  int Require(int expected, const ItemSet& accepted, std::string_view message,
              std::string_view incompleteMessage = {}) {
    return c_.ScanRequired(index_, stack_, 0, expected, accepted, message, incompleteMessage);
  }
  // A numeric or string expression must follow.
  int Require(int expected, std::string_view message) {
    // Chooses the accepted kinds from expected: SIStrExpr takes the string kinds, and anything
    // else takes the numeric kinds. A rule that accepts both must use the longer overload and pass
    // the joined set.
    return Require(expected, expected == SIStrExpr ? kStringItems : kNumericItems, message);
  }
  // Nothing may follow: the statement is complete at the end of the line.
  int NothingMore(std::string_view notExpecting) {
    // Surplus items give kCodeError and never 0, because typing more text cannot put them right.
    // The message is built around the name of the item found, between the caller's opening words
    // and " here.".
    if (AtEnd()) return SIStatement;
    c_.currentMessage_ = std::string(notExpecting) + SyntaxItemName(At()) + " here.";
    // Reached only when an item is left over, so the AtEnd test of Fail is not needed.
    return kCodeError;
  }
  // Subscripts or a slice after a variable.
  int Suffix(int variable) { return c_.ScanPostfix(index_, stack_, variable); }

  int Fn();
  int Cat();
  int EraseMerge(std::string_view word);
  int PlotDrawCircle(int code);
  int ReadData(bool read);
  int Dim();
  int Copy();
  int List();
  int Format();
  int Let();
  int PrintInput(bool input);
  int DefFn();
  int LoadSave(int code);

  SyntaxChecker& c_;
  int& index_;
  const TParseStack& stack_;
};

// Makes a CheckerRules for this one keyword. A nested keyword gets its own object, and the shared
// index carries the position between them.
int SyntaxChecker::RunRule(int code, int& index, const TParseStack& stack) {
  return CheckerRules(*this, index, stack).Run(code);
}

int CheckerRules::Run(int code) {
  // Keywords with a rule of their own are dealt with first, and the rest drop out of the switch to
  // the table. BIN does either, depending on the item after it.
  switch (code) {
    // Accepts at once without moving index_, so nothing after REM is checked by this rule.
    case KwRem: return SIStatement;
    case KwPi: case KwRnd: return SINumExpr;
    case KwInkeyS:
      // INKEY$ #n reads from stream n.
      if (At() == '#') {
        ++index_;
        // Priority 11, as for function operands, keeps the stream number tight: in INKEY$ #4+a$
        // the number read is 4, and the + is left for the string expression around INKEY$.
        const int r = c_.ScanRequired(index_, stack_, 11, SINumExpr, kNumericItems, "Expecting a Numeric expression.");
        if (r <= 0) return r;
      }
      return SIStrExpr;
    case KwFn: return Fn();
    case KwCat: return Cat();
    case KwErase: return EraseMerge("ERASE");
    case KwMerge: return EraseMerge("MERGE");
    case KwPlot: case KwDraw: case KwCircle: return PlotDrawCircle(code);
    case KwRead: return ReadData(true);
    case KwData: return ReadData(false);
    case KwDim: return Dim();
    case KwCopy: return Copy();
    case KwList: return List();
    case KwFormat: return Format();
    case KwLet: return Let();
    case KwPrint: case KwLprint: return PrintInput(false);
    case KwInput: return PrintInput(true);
    case KwDefFn: return DefFn();
    case KwLoad: case KwSave: case KwVerify: return LoadSave(code);
    case KwBin:
      // BIN with no binary digits is 0, whatever follows.
      if (At() != SIBinNumber && At() != SIEol) {
        Template(T("BIN " TV_B "Binary Number"));
        // The kind is recorded only if none is set yet, so an expression that already has a kind
        // keeps it.
        if (c_.expressionType_ == 0) c_.expressionType_ = SINumExpr;
        return SINumExpr;
      }
      break;
    default: break;
  }
  const FixedRule* rule = FindFixedRule(code);
  // A keyword with no rule gives 0, the same result as text that ended too soon, and leaves the
  // template and message as they were.
  if (rule == nullptr) return 0;
  return c_.MatchTemplate(index_, rule->prefix, stack_, rule->priority, rule->items, rule->parts, rule->kind);
}

// Checks FN name(params) in an expression. The name alone fixes the result: FN a(...) is numeric
// and FN a$(...) is a string, whatever the parameters are. It stops after the closing bracket
// without asking for the end of the line, since an operator may follow, as in FN a(1)+2.
int CheckerRules::Fn() {
  Template(T("FN " TV_B "Var" TV_N " ( Params )"));
  const int name = At();
  if (name != SINumVarSL && name != SIStrVarSL) return Fail("Expecting Single Letter Numeric or String Variable.");
  Expect({SINumVarSL, SIStrVar});
  const int kind = name == SINumVarSL ? SINumExpr : SIStrExpr;
  if (c_.expressionType_ == 0) c_.expressionType_ = kind;
  ++index_;
  Template(T("FN Var " TV_B "(" TV_N " Params )"));
  if (At() != '(') return Fail("Expecting <Open Bracket>.");
  ++index_;
  Expect({'('});
  Template(T("FN Var ( [" TV_B "Params" TV_N "] " TV_B ")"));
  // Empty brackets are accepted only here, before the first parameter. After a comma the loop
  // demands another expression, so FN a(1,) is refused.
  if (At() == ')') {
    ++index_;
    Expect({')'});
    Template(T("FN Var (" TV_B ")"));
    return kind;
  }
  for (bool first = true;; first = false) {
    // Each round asks Step before doing any work, and if it refuses, the rule ends with the result
    // of Abort. The other loops that read a list do the same.
    if (!c_.Step()) return c_.Abort();
    Expect({SIAnyExpr});
    Template(first ? T("FN Var ( [" TV_B "Params" TV_N "] " TV_B ")") : T("FN Var ( Param, " TV_B "Param" TV_N " )"));
    // Numeric and string parameters are both accepted, since their kinds and number are not
    // compared with the DEF FN here.
    const int r = Require(0, kNumericItems | kStringItems, "Expecting an expression.");
    if (r <= 0) return r;
    Expect({')', ','});
    Template(T("FN Var ( Param [" TV_B "," TV_N " Param]" TV_B " )"));
    if (At() == ',') {
      ++index_;
      continue;
    }
    if (At() == ')') {
      ++index_;
      Expect({')'});
      Template(T("FN Var ( Params" TV_B " )"));
      return kind;
    }
    return Fail("Expecting <comma> or <Close Bracket>.");
  }
}

// Checks the forms CAT, CAT !, CAT #channel, CAT #channel,filespec and CAT filespec. The forms
// with a channel or filespec leave their finished template in final and share the check at the
// bottom that nothing follows.
int CheckerRules::Cat() {
  Template(T("CAT [" TV_B "!/#/Filespec" TV_N "]"));
  if (AtEnd()) return SIStatement;
  Expect({SIStrExpr, '!', '#'});
  std::string_view final;
  if (At() == '!') {
    ++index_;
    Template("CAT !");
    Expect({'!'});
    return NothingMore("Not Expecting a ");
  }
  if (At() == '#') {
    ++index_;
    Template(T("CAT #" TV_B "Channel " TV_N "[, FileSpec]"));
    Expect({SINumExpr});
    const int r = Require(SINumExpr, "Expecting a Numeric Expression.");
    if (r <= 0) return r;
    Template(T("CAT #Channel [" TV_B ", FileSpec" TV_N "]"));
    // The channel may stand alone, so CAT #2 is complete here. With CAT #2,a$ the comma makes the
    // filespec compulsory, and CAT #2, on its own is not accepted.
    if (AtEnd()) return SIStatement;
    if (At() == ',') {
      ++index_;
      Template(T("CAT #Channel, " TV_B "FileSpec" TV_N));
      Expect({SIStrExpr});
      const int s = Require(SIStrExpr, "Expecting String Expression.");
      if (s <= 0) return s;
      Template("CAT #Channel, FileSpec");
      final = "CAT #Channel, FileSpec ";
    } else {
      // Something other than a comma follows the channel. It is not reported here: the shared
      // ending finds that the line has not ended and gives the error.
      Template("CAT #Channel");
      final = "CAT #Channel ";
    }
  } else {
    Template(T("CAT [" TV_B "FileSpec" TV_N "]"));
    Expect({SIStrExpr});
    const int r = Require(SIStrExpr, "Expecting String Expression.");
    if (r <= 0) return r;
    Template("CAT FileSpec");
    final = "CAT FileSpec ";
  }
  Template(final);
  if (AtEnd()) return SIStatement;
  c_.currentMessage_ = "Not expecting any further parameters.";
  return kCodeError;
}

// ERASE and MERGE have one shape, an optional "!" and then a filename, so only the word in the
// template differs.
int CheckerRules::EraseMerge(std::string_view word) {
  const std::string w(word);
  Template(w + std::string(T(" [" TV_B "!" TV_N "] " TV_B "Filename")));
  Expect({SIStrExpr, '!'});
  bool bang = false;
  if (At() == '!') {
    Template(w + std::string(T(" ! " TV_B "Filename")));
    ++index_;
    bang = true;
  }
  // Once "!" has been read it is no longer a choice, so the message stops offering it. The same
  // text is used for a wrong item and for a line that ends here.
  const std::string_view message = bang ? "Expecting a String Expression." : "Expecting a \"!\" or String Expression.";
  const int r = Require(SIStrExpr, kStringItems, message, message);
  if (r <= 0) return r;
  return NothingMore("Not Expecting a ");
}

// Reads any leading colour items, each followed by a separator, and then hands the coordinates to
// MatchTemplate. PLOT takes X,Y, CIRCLE also needs a radius, and DRAW may add an angle.
int CheckerRules::PlotDrawCircle(int code) {
  std::string prefix = code == KwPlot ? "PLOT " : code == KwDraw ? "DRAW " : "CIRCLE ";
  const std::string_view coordinates = code == KwPlot   ? T("X" TV_N ", " TV_N "Y")
                                       : code == KwDraw ? T("X" TV_N ", " TV_N "Y" TV_N " [, Angle]")
                                                        : T("X" TV_N ", " TV_N "Y" TV_N ", Radius");
  bool colour = false;
  for (;;) {
    if (!c_.Step()) return c_.Abort();
    Template(prefix + std::string(T("[" TV_B "ColourItems" TV_N "] " TV_B)) + std::string(coordinates));
    // The position is kept because the only way to see whether a colour item comes next is to read
    // an expression. In PLOT INK 2;10,20 the first round reads INK 2 and the ";", and the second
    // reads 10, which is no colour item, so index_ goes back to the 10.
    const int start = index_;
    const int r = Scan(0);
    if (r <= 0) {
      Expect({SINumExpr, SIColourItem});
      return r;
    }
    if (r != SIColourItem) {
      // Without this step back MatchTemplate would start after the X value and take the comma for
      // its first item.
      index_ = start;
      break;
    }
    colour = true;
    Template(prefix + std::string(T("ColourItem" TV_B " Separator" TV_N "...")));
    // A colour item must be parted from what follows, whether that is another colour item or the X
    // value.
    if (!InSet(kPrintSeparators, At())) {
      Expect({SIPrintSep});
      return Fail("Expecting a Separator here.");
    }
    ++index_;
  }
  Expect({SINumExpr});
  // Keeps the colour items visible in the hints that MatchTemplate builds from the prefix, as in
  // "PLOT ColourItem X, Y".
  if (colour) prefix += "ColourItem ";
  static const Items kPlot = {SINumExpr, ',', SINumExpr, SIEol};
  static const Items kCircle = {SINumExpr, ',', SINumExpr, ',', SINumExpr, SIEol};
  static const Items kDraw = {SINumExpr, ',', SINumExpr, SIOptional, ',', SINumExpr, SIEol};
  static const Parts kPlotParts = {"X", ", ", "Y"};
  static const Parts kCircleParts = {"X", ", ", "Y", ",", "Radius"};
  static const Parts kDrawParts = {"X", ", ", "Y", "", ", ", "Angle"};
  const int r = code == KwPlot   ? c_.MatchTemplate(index_, prefix, stack_, 0, kPlot, kPlotParts, SIStatement)
                : code == KwDraw ? c_.MatchTemplate(index_, prefix, stack_, 0, kDraw, kDrawParts, SIStatement)
                                 : c_.MatchTemplate(index_, prefix, stack_, 0, kCircle, kCircleParts, SIStatement);
  // Only a whole statement is a valid result here, so another positive kind is turned into an
  // error, while 0 and negative results pass through unchanged.
  return (r > 0 && r != SIStatement) ? kCodeError : r;
}

// Checks the comma-separated lists of READ and DATA. READ needs variables, because values are
// stored in them, while DATA takes expressions. A trailing comma leaves the list unfinished: after
// READ a, the next round finds the end of the line where a variable should be, and Fail gives 0.
int CheckerRules::ReadData(bool read) {
  for (;;) {
    if (!c_.Step()) return c_.Abort();
    if (read) {
      Template(T("READ " TV_B " Var" TV_N " [,Var]"));
      Expect({SIAnyVar});
      const int v = At();
      if (!InSet(kVariableItems, v)) return Fail("READ expects variable types.");
      ++index_;
      Template(T("READ Var [" TV_B "," TV_N " Var]"));
      // A plain variable at the end of the line completes the statement, so the suffix is looked
      // for only when something follows the variable.
      if (AtEnd()) return SIStatement;
      const int r = Suffix(v);
      if (r <= 0) return r;
    } else {
      Template(T("DATA " TV_B " Expression" TV_N " [, Expression]"));
      Expect({SIAnyExpr});
      const int r = Require(0, kValueItems, "Expecting any expression.");
      if (r <= 0) return r;
      Template(T("DATA Expression [" TV_B "," TV_N " Expression]"));
    }
    if (AtEnd()) return SIStatement;
    if (At() != ',') {
      Expect({','});
      c_.currentMessage_ = "Expecting a <comma>";
      // The end of the line was ruled out just above, so this is a wrong item and cannot be
      // unfinished text.
      return kCodeError;
    }
    ++index_;
  }
}

// Checks DIM var(size, ...). Each size is a numeric expression, so for DIM a(3,4) the loop runs
// twice: the comma after 3 starts the second round, and the bracket after 4 ends the list.
int CheckerRules::Dim() {
  Template(T("DIM " TV_B "Var" TV_N " ( Dimensions )"));
  const int v = At();
  // The variable is tested by its item type alone and Suffix is not called, because the bracket
  // after it opens the dimensions and not a subscript.
  if (v != SINumVarSL && v != SIStrVar && v != SIStrVarSL) {
    Expect({SIAnyVarNS});
    return Fail("Expecting un-subscripted, single letter Variable type.");
  }
  ++index_;
  Template(T("DIM Var" TV_B " (" TV_N " Dimension )"));
  if (At() != '(') {
    Expect({'('});
    return Fail("Expecting <Open Bracket>");
  }
  ++index_;
  for (;;) {
    if (!c_.Step()) return c_.Abort();
    Template(T("DIM Var ( " TV_B "Dimension" TV_N " [, Dimension] )"));
    const int r = Require(SINumVar, kNumericItems, "Expecting a Numeric Expression.");
    if (r <= 0) {
      Expect({SINumExpr});
      return r;
    }
    Template(T("DIM Var ( Dimension [" TV_B "," TV_N " Dimension] " TV_B ")"));
    Expect({')', ','});
    if (At() == ',') {
      ++index_;
      continue;
    }
    if (At() != ')') return Fail("Expecting <Comma> or <Open Bracket>");
    ++index_;
    Expect({')'});
    if (AtEnd()) {
      Template(T("DIM Var ( Dimensions" TV_B " )"));
      return SIStatement;
    }
  }
}

// Checks COPY alone, COPY EXP with an optional INVERSE, and COPY filename TO a filename, SCREEN$
// or LPRINT. EXP is also a numeric function in the table, so it is recognised here as a bare
// keyword before an expression is tried.
int CheckerRules::Copy() {
  Template(T("COPY [" TV_B "EXP" TV_N "/" TV_B "Filename" TV_N "]"));
  Expect({SIStrExpr});
  if (At() == KwExp) {
    ++index_;
    Template(T("COPY EXP [" TV_B "INVERSE" TV_N "]"));
    c_.expectedItems_.reset();
    if (At() == KwInverse) {
      ++index_;
      Template(T("COPY EXP " TV_B "INVERSE"));
      return NothingMore("Not expecting a ");
    }
    if (AtEnd()) {
      // COPY EXP is complete, so no message may be left over from an earlier step.
      c_.currentMessage_.clear();
      return SIStatement;
    }
    c_.currentMessage_ = "Expecting INVERSE.";
    return kCodeError;
  }
  if (AtEnd()) return SIStatement;
  const int r = Require(SIStrExpr, "Expecting EXP or String Expression.");
  if (r <= 0) return r;
  Template(T("COPY Filename " TV_B "TO " TV_N "Filename/SCREEN$/LPRINT"));
  if (At() != KwTo) return Fail("Expecting TO.");
  ++index_;
  Template(T("COPY Filename TO " TV_B "Filename/SCREEN$/LPRINT"));
  // The end of the line is caught before the destination is looked at, so COPY a$ TO counts as
  // unfinished and gets a message naming the three choices.
  if (AtEnd()) {
    c_.currentMessage_ = "Expecting SCREEN$, LPRINT or String";
    return 0;
  }
  // Must come before the string expression is tried. SCREEN$ is also a string function that needs
  // two numbers in brackets, so as an expression COPY a$ TO SCREEN$ would be taken for an
  // unfinished call.
  if (At() == KwScreenS || At() == KwLprint) {
    Template(At() == KwScreenS ? T("COPY Filename TO " TV_B "SCREEN$") : T("COPY Filename TO " TV_B "LPRINT"));
    ++index_;
    return NothingMore("Not expecting a ");
  }
  const int s = Require(SIStrExpr, "Expecting SCREEN$, LPRINT or String.");
  if (s <= 0) return s;
  Template(T("COPY Filename TO " TV_B "Filename"));
  return SIStatement;
}

// Checks LIST, LIST line, LIST #channel and LIST #channel,line. Once the separator after the
// channel has been read a line number is required, so LIST #4 is complete but LIST #4, is not.
int CheckerRules::List() {
  Template(T("LIST [" TV_B "#" TV_N "Channel,][" TV_B "Line No" TV_N "]"));
  bool channel = false;
  if (At() == '#') {
    ++index_;
    Template(T("LIST #" TV_B "Channel " TV_N "[, Line No]"));
    const int r = Require(SINumExpr, "Expecting a Numeric Expression.");
    if (r <= 0) return r;
    if (AtEnd()) {
      Template(T("LIST #Channel [" TV_B ", " TV_N " Line No]"));
      return SIStatement;
    }
    Template(T("LIST #Channel" TV_B ", " TV_N " Line No"));
    // The stream may be followed by ";" as well as ",".
    if (At() != ',' && At() != ';') return Fail("Expecting a <Comma>");
    ++index_;
    channel = true;
  } else if (AtEnd()) {
    return SIStatement;
  }
  Template(channel ? T("LIST #Channel, " TV_B "Line No") : T("LIST " TV_B "Line No"));
  const int r = Require(SINumExpr, "Expecting a Numeric Expression.");
  if (r <= 0) return r;
  return NothingMore("Not expecting a ");
}

// Checks the three forms of FORMAT: LINE with a baud rate, LPRINT with one or two strings, or a
// string alone. Each branch only reads its operands, and the shared last line checks that nothing
// is left over.
int CheckerRules::Format() {
  Template(T("FORMAT " TV_B "LINE" TV_N "/" TV_B "LPRINT" TV_N "/" TV_B "Drive"));
  if (AtEnd()) {
    c_.currentMessage_ = "Expecting LINE, LPRINT or String.";
    return 0;
  }
  if (At() == KwLine) {
    ++index_;
    Template(T("FORMAT LINE " TV_B "Baud Rate"));
    const int r = Require(SINumExpr, "Expecting a Numeric Expression.");
    if (r <= 0) return r;
  } else if (At() == KwLprint) {
    ++index_;
    // There is no SIEol at the end of this list, unlike the table's statements, because
    // NothingMore checks the end for all three forms.
    static const Items kItems = {SIStrExpr, SIOptional, ';', SIStrExpr};
    static const Parts kParts = {"Fmt-String", "", "; ", " Fmt-String"};
    const int r = c_.MatchTemplate(index_, "FORMAT LPRINT ", stack_, 0, kItems, kParts, SIStatement);
    if (r <= 0) return r;
  } else {
    const int r = Require(SIStrExpr, "Expecting LINE, LPRINT or a String Expression.");
    if (r <= 0) return r;
  }
  return NothingMore("Not Expecting a ");
}

// Checks LET var = expression, where the variable may have subscripts or a slice, as in LET a$(1
// TO 3)="abc". The kind of the variable decides the kind of expression accepted after the "=".
int CheckerRules::Let() {
  Template(T("LET " TV_B "Var" TV_N " = Expression"));
  const int v = At();
  if (!InSet(kVariableItems, v)) return Fail("Expecting a Variable Type.");
  // Taken from the variable itself, before its suffix is read. The result of Suffix is used only
  // to see whether the suffix was valid.
  const bool numeric = IsNumeric(v);
  ++index_;
  const int variable = Suffix(v);
  if (variable <= 0) return variable;
  Template(numeric ? T("LET Var" TV_B " = " TV_N "Numeric") : T("LET Var$" TV_B " = " TV_N "String"));
  if (At() != '=') return Fail("Expecting an = symbol.");
  ++index_;
  Template(numeric ? T("LET Var = " TV_B "Numeric") : T("LET Var$ = " TV_B "String"));
  const int r = Require(numeric ? SINumExpr : SIStrExpr, numeric ? "Expecting a Numeric Type." : "Expecting a string Type");
  return r <= 0 ? r : SIStatement;
}

// Checks the item lists of PRINT, LPRINT and INPUT. The outer loop alternates between an item and
// a separator, and inPrompt records whether the position is inside the brackets of an INPUT
// prompt. LPRINT shares the PRINT templates.
int CheckerRules::PrintInput(bool input) {
  const std::string prefix = input ? "INPUT " : "PRINT ";
  const std::string label = input ? "Input " : "Print ";
  bool inPrompt = false;
  bool anyItem = false;
  // Decides the result at the end of the line. An open prompt is an error, and an INPUT with no
  // item gives the caller's noItemResult. INPUT alone ends in the item step and gives 0, as more
  // may be typed, but INPUT () ends in the separator step and gives kCodeError. PRINT needs no
  // item.
  auto endOfLine = [&](int noItemResult) {
    if (input && inPrompt) {
      c_.currentMessage_ = "INPUT Prompt sequence not closed.";
      return static_cast<int>(kCodeError);
    }
    if (input && !anyItem) {
      c_.currentMessage_ = "INPUT Requires at least one parameter.";
      return noItemResult;
    }
    return static_cast<int>(SIStatement);
  };
  auto channelInPrompt = [&]() {
    c_.currentMessage_ = "Cannot open a channel in a prompt sequence.";
    Template(prefix + std::string(T("(" TV_R "PRINT Items" TV_N ") [Seperator]")));
    c_.errorItemIndex_ = index_ + 1;
    return static_cast<int>(kCodeError);
  };

  for (;;) {
    // Item step.
    if (!c_.Step()) return c_.Abort();
    if (inPrompt)
      Template(T("INPUT (" TV_B "Prompt Sequence" TV_N ")"));
    else if (input && !anyItem)
      Template(T("INPUT " TV_B "Input Item/Separator"));
    else
      Template(prefix + std::string(T("[" TV_B)) + label + std::string(T("Item/Separator" TV_N "]")));
    int t = At();
    bool separatorStep = true;
    // Only the first "(" opens a prompt. Inside a prompt, or in PRINT, a bracket belongs to an
    // expression and is left to the last branch. The continue skips the separator step, because an
    // item may follow the bracket directly.
    if (input && t == '(' && !inPrompt) {
      Template(T("INPUT (" TV_B "Prompt Sequence" TV_N ")"));
      ++index_;
      inPrompt = true;
      continue;
    }
    if (t == '#') {
      if (inPrompt) return channelInPrompt();
      Template(prefix + std::string(T("#" TV_B "Channel" TV_N " [Separator]")));
      ++index_;
      const int r = Require(SINumExpr, "Expecting a Numeric Expression.");
      if (r <= 0) {
        Template(prefix + std::string(T("#" TV_R "Channel" TV_N " [Separator]")));
        return r;
      }
      anyItem = true;
    } else if (t == KwLine) {
      if (!input) {
        c_.currentMessage_ = "Keyword LINE not allowed in PRINT statements.";
        return kCodeError;
      }
      if (inPrompt) return channelInPrompt();
      Template(prefix + std::string(T("LINE " TV_B "Variable" TV_N " [Separator]")));
      ++index_;
      const int v = At();
      // LINE needs a string variable, so a numeric one is refused even though it is in
      // kVariableItems.
      if (!InSet(kVariableItems, v) || IsNumeric(v)) return Fail("Expecting a String Variable.");
      ++index_;
      const int r = Suffix(v);
      if (r <= 0) return r;
      anyItem = true;
    } else if (input && !inPrompt && (t == SINumVar || t == SINumVarSL || t == SIStrVarSL)) {
      ++index_;
      const int r = Suffix(t);
      if (r <= 0) return r;
      anyItem = true;
    } else if (inPrompt && t == ')') {
      ++index_;
      inPrompt = false;
    } else if (InSet(kPrintSeparators, t)) {
      anyItem = true;
      ++index_;
      // A separator can stand where an item could, so the separator step is skipped and the loop
      // looks for an item again. This is what allows PRINT ;;a and several separators in a row.
      separatorStep = false;
    } else if (t == SIEol) {
      return endOfLine(0);
    } else {
      // A print list accepts values, print items such as AT and TAB, and colour items such as INK.
      static const ItemSet kPrintItems = kValueItems | MakeSet({SIPrintItem, SIColourItem});
      const int r = Require(0, kPrintItems, "Expecting an Expression, Colour Item or Print Item.");
      if (r <= 0) return r;
      anyItem = true;
    }
    if (!separatorStep) continue;

    // Separator step.
    for (;;) {
      if (!c_.Step()) return c_.Abort();
      Template(prefix + label + std::string(T("Item [" TV_B "Separator" TV_N "]")));
      t = At();
      if (inPrompt && t == ')') {
        ++index_;
        inPrompt = false;
        continue;
      }
      break;
    }
    // After a separator the outer loop starts again with an item step, where the end of the line
    // is also accepted. PRINT a; is therefore a complete statement.
    if (InSet(kPrintSeparators, t)) {
      ++index_;
      continue;
    }
    if (t == SIEol) return endOfLine(kCodeError);
    c_.currentMessage_ = "Expecting a Print Separator";
    return kCodeError;
  }
}

// Checks DEF FN name(params) = expression. In DEF FN a$(x,y$)=y$ the name a$ makes the function a
// string one, so the expression must be a string, while its parameters may be of either kind.
int CheckerRules::DefFn() {
  Template(T("DEF FN " TV_B "Var" TV_N " ( Params ) = Expression"));
  const int name = At();
  if (name != SINumVarSL && name != SIStrVarSL) return Fail("Expecting a Single-Letter Variable.");
  const bool str = name == SIStrVarSL;
  // For a string function the templates name "Var$" and "String".
  auto tpl = [&](std::string_view t) {
    // Numeric functions use the text as written. For string ones each "Var" becomes "Var$" and
    // each "Numeric" becomes "String", wherever they stand in the template.
    if (!str) return Template(t);
    std::string r;
    for (size_t i = 0; i < t.size(); ++i) {
      if (t.substr(i, 3) == "Var") {
        r += "Var$";
        // The loop adds one more, so 2 here skips the three letters of "Var", as 6 below skips the
        // seven of "Numeric".
        i += 2;
      } else if (t.substr(i, 7) == "Numeric") {
        r += "String";
        i += 6;
      } else {
        r += t[i];
      }
    }
    Template(r);
  };
  ++index_;
  tpl(T("DEF FN Var " TV_B " ( " TV_N "Params ) = Numeric"));
  if (At() != '(') return Fail("Expecting <Open Bracket>");
  ++index_;
  tpl(T("DEF FN Var ( [" TV_B "Params" TV_N "]" TV_B " ) " TV_N "= Numeric"));
  bool noParameters = false;
  // Empty brackets skip the parameter loop. Inside the loop a variable must follow each comma, so
  // DEF FN a(x,) is refused.
  if (At() == ')') {
    ++index_;
    noParameters = true;
  } else {
    for (bool first = true;; first = false) {
      if (!c_.Step()) return c_.Abort();
      tpl(first ? T("DEF FN Var ( [" TV_B "Params" TV_N "] " TV_B " ) " TV_N "= Numeric")
                : T("DEF FN Var ( Var, " TV_B "Var" TV_N " ) = Numeric"));
      const int p = At();
      // Parameters are plain names. Suffix is not called, so a subscript after one is met as a "("
      // where a comma or closing bracket is wanted, and is refused.
      if (p != SINumVar && p != SINumVarSL && p != SIStrVar && p != SIStrVarSL)
        return Fail("Expecting an un-subscripted Variable.");
      ++index_;
      tpl(T("DEF FN Var ( Var [" TV_B "," TV_N " Var]" TV_B " ) " TV_N "= Numeric"));
      if (At() == ',') {
        ++index_;
        continue;
      }
      if (At() == ')') {
        ++index_;
        break;
      }
      return Fail("Expecting a <Comma> or <Close Bracket>");
    }
  }
  tpl(noParameters ? T("DEF FN Var ()" TV_B " = " TV_N "Numeric") : T("DEF FN Var ( Params ) " TV_B "= " TV_N "Numeric"));
  if (At() != '=') return Fail("Expecting an '=' symbol.");
  ++index_;
  tpl(noParameters ? T("DEF FN Var () = " TV_B "Numeric") : T("DEF FN Var ( Params ) = " TV_B "Numeric"));
  const int r = Require(str ? SIStrExpr : SINumExpr, str ? "Expecting a String Expression." : "Expecting a Numeric Expression.");
  return r <= 0 ? r : SIStatement;
}

// Checks LOAD, SAVE and VERIFY: an optional "!", a filename, and then at most one of DATA, LINE,
// CODE or SCREEN$. LOAD and VERIFY follow the same path and show the same templates, while SAVE
// also accepts LINE and is stricter about CODE.
int CheckerRules::LoadSave(int code) {
  const bool save = code == KwSave;
  const std::string prefix = save ? "SAVE " : "LOAD ";
  auto with = [&](std::string_view t) { return prefix + std::string(t); };
  const std::string_view choices =
      save ? T("[LINE" TV_N "/" TV_N "DATA" TV_N "/" TV_N "CODE" TV_N "/" TV_N "SCREEN$]")
           : T("[DATA" TV_N "/" TV_N "CODE" TV_N "/" TV_N "SCREEN$]");
  Template(with(T("[" TV_B "!" TV_N "] " TV_B "Filename " TV_N)) + std::string(choices));
  Expect({SIStrExpr, '!'});
  bool bang = false;
  if (At() == '!') {
    Template(with(T("! " TV_B "Filename " TV_N)) + std::string(choices));
    ++index_;
    bang = true;
  }
  const int r = Require(SIStrExpr, kStringItems,
                        bang ? "Expecting a AnsiString Expression." : "Expecting a \"!\" or AnsiString Expression.",
                        bang ? "Expecting a String Expression." : "Expecting a \"!\" or AnsiString Expression.");
  if (r <= 0) return r;
  Template(with(bang ? "! Filename [" TV_B : "Filename [" TV_B) +
           std::string(save ? T("LINE" TV_N "/" TV_B "DATA" TV_N "/" TV_B "CODE" TV_N "/" TV_B "SCREEN$" TV_N "]")
                            : T("DATA" TV_N "/" TV_B "CODE" TV_N "/" TV_B "SCREEN$" TV_N "]")));
  // The filename alone is enough, so LOAD "" and SAVE "a" are complete here.
  if (AtEnd()) return SIStatement;
  Template(with(T("Filename " TV_B)) +
           std::string(save ? T("LINE" TV_N "/" TV_B "DATA" TV_N "/" TV_B "CODE" TV_N "/" TV_B "SCREEN$")
                            : T("DATA" TV_N "/" TV_B "CODE" TV_N "/" TV_B "SCREEN$")));
  const int t = At();
  // DATA names a whole array, so the variable must be followed by an empty pair of brackets, as in
  // SAVE "a" DATA b(). Each bracket is checked by hand, because a subscript is not allowed between
  // them.
  if (t == KwData) {
    ++index_;
    Template(with(T("Filename DATA " TV_B "Var" TV_N "()")));
    if (!InSet(kVariableItems, At())) return Fail("Expecting a Variable type.");
    ++index_;
    Template(with(T("Filename DATA Var" TV_B "(" TV_N ")")));
    if (At() != '(') return Fail("Expecting <Open Bracket>");
    ++index_;
    Template(with(T("Filename DATA Var(" TV_B ")")));
    if (At() != ')') return Fail("Expecting <Close Bracket>");
    ++index_;
  } else if (t == KwLine) {
    // LINE is refused at once for LOAD and VERIFY, before its number is read, since no later text
    // could make it valid.
    if (!save) {
      c_.currentMessage_ = "Can't LOAD with LINE command.";
      return kCodeError;
    }
    ++index_;
    Template(T("SAVE Filename LINE " TV_B "Number"));
    const int n = Require(SINumExpr, "Expecting a Numeric Expression.");
    if (n <= 0) return n;
  } else if (t == KwScreenS) {
    // SCREEN$ is taken as a bare keyword here and needs no coordinates, unlike the function of the
    // same name in the table.
    ++index_;
    Template(AtEnd() ? with("Filename SCREEN$") : with(T("Filename " TV_R "SCREEN$")));
  } else if (t == KwCode) {
    ++index_;
    Template(save ? T("SAVE Filename CODE " TV_B "Address" TV_N ", Bytes")
                  : with(T("Filename CODE [" TV_B "Address" TV_N "] [, Bytes]")));
    // SAVE needs both an address and a length, but LOAD and VERIFY may leave out both, or only the
    // length. LOAD "a" CODE and LOAD "a" CODE 32768 are therefore complete, while SAVE "a" CODE
    // 32768 gives 0 and asks for a comma.
    if (AtEnd()) {
      if (!save) return SIStatement;
      c_.currentMessage_ = "Expecting a Numeric Expression";
      return 0;
    }
    const int a = Require(SINumExpr, "Expecting a Numeric Expression");
    if (a <= 0) return a;
    Template(save ? T("SAVE Filename CODE Address" TV_B "," TV_N " Bytes")
                  : with(T("Filename CODE Address [" TV_B ", " TV_N "Bytes]")));
    if (AtEnd()) {
      if (!save) return SIStatement;
      c_.currentMessage_ = "Expecting a <Comma>";
      return 0;
    }
    // The end of the line has already been dealt with, so a missing comma here is a wrong item for
    // SAVE and LOAD alike.
    if (At() != ',') {
      c_.currentMessage_ = "Expecting a <Comma>";
      return kCodeError;
    }
    ++index_;
    Template(with(T("Filename CODE Address, " TV_B "Bytes")));
    const int b = Require(SINumExpr, "Expecting a Numeric Expression");
    if (b <= 0) return b;
  } else {
    return Fail(save ? "Expecting DATA, LINE, SCREEN$ or CODE." : "Expecting DATA, SCREEN$ or CODE.");
  }
  // Reached by each option that has read all its operands, so surplus items after any of them are
  // reported in one place. The short forms of CODE have already returned above.
  return NothingMore("Not expecting a ");
}

}  // namespace talvoc::basic
