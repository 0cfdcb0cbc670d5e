#include "listing/Lexer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "format/FormatSettings.h"

namespace scrivane {
namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

QByteArray LowerAscii(QByteArrayView text) {
  QByteArray result(text.data(), text.size());
  for (char &c : result) c = LowerAscii(c);
  return result;
}

// The words that can print as reserved words; the Reserved Words tab picks
// which of them do.
constexpr std::array<const char *, 58> kReservedCandidates{
    "and",      "array",     "as",      "asm",         "begin",
    "case",     "class",     "const",   "constructor", "destructor",
    "div",      "do",        "downto",  "else",        "end",
    "end.",     "end;",      "except",  "export",      "finally",
    "for",      "function",  "goto",    "if",          "implementation",
    "in",       "inherited", "inline",  "interface",   "is",
    "library",  "mod",       "not",     "object",      "of",
    "or",       "packed",    "private", "procedure",   "program",
    "property", "protected", "public",  "raise",       "record",
    "repeat",   "set",       "then",    "to",          "try",
    "type",     "unit",      "until",   "uses",        "var",
    "while",    "with",      "xor"};
// Today's Free Pascal and Delphi words, and the directives that the initial
// list has always held. Written as directives are, with a ";" after them
// ("override;"), they print reserved too; the ";" stays plain, as after "end".
constexpr std::array<const char *, 37> kAddedCandidates{"initialization",
                                                        "finalization",
                                                        "resourcestring",
                                                        "threadvar",
                                                        "label",
                                                        "exports",
                                                        "out",
                                                        "nil",
                                                        "shl",
                                                        "shr",
                                                        "strict",
                                                        "sealed",
                                                        "helper",
                                                        "generic",
                                                        "specialize",
                                                        "operator",
                                                        "reference",
                                                        "dispinterface",
                                                        "published",
                                                        "absolute",
                                                        "abstract",
                                                        "assembler",
                                                        "at",
                                                        "cdecl",
                                                        "default",
                                                        "dynamic",
                                                        "external",
                                                        "far",
                                                        "near",
                                                        "nodefault",
                                                        "on",
                                                        "override",
                                                        "read",
                                                        "resident",
                                                        "stored",
                                                        "virtual",
                                                        "write"};

// A set of short words looked up by length and first and last letters:
// the reserved-word test runs on every code word of a listing, and a
// binary search compared each with seven words on average.
class WordSet {
 public:
  template <size_t N>
  explicit WordSet(const std::array<const char *, N> &words) {
    for (const char *w : words) add(w);
  }
  void add(QByteArrayView word) { buckets_[Bucket(word)].push_back(word); }
  bool contains(QByteArrayView word) const {
    if (word.isEmpty() || word.size() > kLongest) return false;
    for (const QByteArrayView candidate : buckets_[Bucket(word)])
      if (candidate.size() == word.size() &&
          std::memcmp(candidate.data(), word.data(), size_t(word.size())) == 0)
        return true;
    return false;
  }

 private:
  static constexpr qsizetype kLongest = 16;
  static size_t Bucket(QByteArrayView word) {
    const auto first = static_cast<unsigned char>(word.front()),
               last = static_cast<unsigned char>(word.back());
    return (size_t(word.size()) * 131 + first * 31 + last) % kBuckets;
  }
  static constexpr size_t kBuckets = 509;
  std::array<std::vector<QByteArrayView>, kBuckets> buckets_;
};

const WordSet &Candidates() {
  static const WordSet set = [] {
    WordSet words(kReservedCandidates);
    for (const char *w : kAddedCandidates) words.add(w);
    return words;
  }();
  return set;
}

// The word that the reserved-word test looks up: lw itself, or for a word
// followed by ";" the word without it ("override;", "inherited;", "raise;",
// "array of const;").
QByteArrayView ReservedKey(QByteArrayView lw) {
  if (lw.size() > 1 && lw.endsWith(';') && lw != "end;" && Candidates().contains(lw.chopped(1)))
    return lw.chopped(1);
  // An anonymous method's "end" that goes on with the call it is passed to
  // ("end, 3);", "end);").
  if (lw.size() > 3 && lw.startsWith("end") && lw != "end." &&
      std::all_of(lw.begin() + 3, lw.end(),
                  [](char c) { return c == ',' || c == ')' || c == ';'; }))
    return "end";
  return lw;
}

// Directives that are names as well: "Write(t)" is a call and "Default"
// a field, where "read FValue" and "procedure P; virtual;" are the
// directives. Such a word prints reserved only where it stands as one.
enum class Directive {
  None,
  Property,
  Method,
  Modifier,
  On,
  At,
  Strict,
  Sealed,
  Helper,
  Reference
};

Directive DirectiveOf(QByteArrayView key) {
  static constexpr std::array<std::pair<std::string_view, Directive>, 23> kWords{
      {{"read", Directive::Property},
       {"write", Directive::Property},
       {"stored", Directive::Property},
       {"default", Directive::Property},
       {"nodefault", Directive::Property},
       {"abstract", Directive::Method},
       {"assembler", Directive::Method},
       {"cdecl", Directive::Method},
       {"dynamic", Directive::Method},
       {"external", Directive::Method},
       {"far", Directive::Method},
       {"near", Directive::Method},
       {"override", Directive::Method},
       {"resident", Directive::Method},
       {"virtual", Directive::Method},
       {"out", Directive::Modifier},
       {"absolute", Directive::Modifier},
       {"on", Directive::On},
       {"at", Directive::At},
       {"strict", Directive::Strict},
       {"sealed", Directive::Sealed},
       {"helper", Directive::Helper},
       {"reference", Directive::Reference}}};
  // Every reserved word of a unit asks: the sizes differ first.
  const std::string_view asked(key.data(), size_t(key.size()));
  for (const auto &[word, kind] : kWords)
    if (asked == word) return kind;
  return Directive::None;
}

// Whether a word can start the name or value a directive takes ("read
// FValue", "default 0", "out X"): "(" after "Write" makes it a call.
bool StartsOperand(QByteArrayView lw) {
  if (lw.isEmpty()) return false;
  const char c = lw.front();
  const bool operandStart = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                            c == '\'' || c == '#' || c == '$' || c == '-' || c == '&';
  if (!operandStart) return false;
  static const std::array<const char *, 17> kOperators{"and", "or", "xor",    "div",  "mod",  "shl",
                                                       "shr", "in", "is",     "as",   "then", "do",
                                                       "of",  "to", "downto", "else", "until"};
  for (const char *op : kOperators)
    if (lw == op) return false;
  return true;
}

// Whether a directive word that is a name as well stands as a directive
// here. Without the layout's rules to say where statements are, it does.
bool DirectiveStands(const std::vector<LineWord> &words, int index, QByteArrayView lw,
                     Directive kind, QByteArrayView trimmedLine, const CodeWordRules *rules) {
  if (kind == Directive::None) return true;
  const int statements = rules ? rules->AmongStatements() : -1;
  if (statements < 0) return true;
  auto lowered = [&](int at) {
    if (at < 0 || at >= int(words.size())) return QByteArray();
    const QByteArray &text = words[size_t(at)].Text;
    if (text == kSentinelWord) return QByteArray();
    return LowerAscii(text);
  };
  // The code words around it: "; {$IFNDEF WINDOWS} cdecl {$ELSE}".
  int before = index - 1, after = index + 1;
  while (before >= 0 && words[size_t(before)].Lex != Lexeme::Code) --before;
  while (after < int(words.size()) && words[size_t(after)].Lex != Lexeme::Code) ++after;
  const QByteArray prev = lowered(before), next = lowered(after);
  const bool first = index == 0;
  switch (kind) {
    case Directive::Property: {
      // "property Read: Integer read Read write Read": the property's name
      // and the field it reads are names.
      const bool afterDirective = before >= 0 &&
                                  words[size_t(before)].Kind == TokenClass::Reserved &&
                                  DirectiveOf(prev) == Directive::Property;
      if (statements || prev == "property" || afterDirective) return false;
      QByteArray start = LowerAscii(trimmedLine.first(std::min<qsizetype>(trimmedLine.size(), 15)));
      return start.startsWith("property ") || start.startsWith("class property") ||
             StartsOperand(next) || lw.endsWith(';');
    }
    case Directive::Method: {
      // After a heading's ";", or first on a line that goes on with a
      // heading ("external name 'X';"), not a field's or a constant's name.
      // "class abstract", "objcclass external": a class's own.
      const bool afterMethodDirective = before >= 0 &&
                                        words[size_t(before)].Kind == TokenClass::Reserved &&
                                        DirectiveOf(prev) == Directive::Method;
      return !statements &&
             (prev.endsWith(';') || afterMethodDirective || prev == "class" ||
              prev == "objcclass" || prev == "objcprotocol" || prev == "objccategory" ||
              (first && !next.startsWith(':') && !next.startsWith(',') && !next.startsWith('=')));
    }
    case Directive::Modifier:
      return !statements && StartsOperand(next);
    case Directive::On: {
      if (!statements) return false;
      for (int k = index + 1; k < int(words.size()); ++k)
        if (lowered(k) == "do") return true;
      return false;
    }
    case Directive::At:
      // "raise E at Address"
      if (!statements) return false;
      for (int k = index - 1; k >= 0; --k)
        if (lowered(k) == "raise") return true;
      return false;
    case Directive::Strict:
      return next == "private" || next == "protected";
    case Directive::Sealed:
      return prev == "class";
    case Directive::Helper:
      return next == "for";
    case Directive::Reference:
      return next == "to";
    case Directive::None:
      break;
  }
  return true;
}

// Whether the user's list of reserved words holds word, by length and
// first letter before the bytes: every reserved word of a unit is looked up
// in it, and the list (which the Reserved Words tab edits in place) has a
// hundred entries.
bool InWordList(const QList<QByteArray> &list, QByteArrayView word) {
  if (word.isEmpty()) return list.contains(word);
  const qsizetype size = word.size();
  const char first = word.front();
  for (const QByteArray &entry : list)
    if (entry.size() == size && entry.constData()[0] == first &&
        std::memcmp(entry.constData(), word.data(), size_t(size)) == 0)
      return true;
  return false;
}

template <size_t N>
bool EqualsLiteral(QByteArrayView word, const char (&literal)[N]) {
  return word.size() == qsizetype(N - 1) && std::memcmp(word.data(), literal, N - 1) == 0;
}

}  // namespace

LoweredWord::LoweredWord(QByteArrayView word) {
  if (word.size() <= qsizetype(sizeof short_)) {
    for (qsizetype i = 0; i < word.size(); ++i) short_[i] = LowerAscii(word[i]);
    view_ = QByteArrayView(short_, word.size());
  } else {
    long_ = LowerAscii(word);
    view_ = long_;
  }
}

bool IsReservedCandidate(QByteArrayView lowerWord) { return Candidates().contains(lowerWord); }

bool IsSectionWord(QByteArrayView lowerWord) {
  return EqualsLiteral(lowerWord, "interface") || EqualsLiteral(lowerWord, "implementation") ||
         EqualsLiteral(lowerWord, "private") || EqualsLiteral(lowerWord, "public") ||
         EqualsLiteral(lowerWord, "protected");
}

void ClassifyWord(std::vector<LineWord> &words, int index, QByteArrayView trimmedLine,
                  const FormatSettings &settings, CodeWordRules *rules) {
  LineWord &word = words[size_t(index)];
  switch (word.Lex) {
    case Lexeme::Code:
      break;
    case Lexeme::String:
      word.Kind = TokenClass::Message;
      return;
    case Lexeme::Comment:
      word.Kind = TokenClass::Comment;
      return;
    case Lexeme::Directive:
      // The rules follow {$IF...}/{$ELSE} branches; a directive takes no other rule.
      word.Kind = TokenClass::Plain;
      if (rules) rules->OnCodeWord(words, index, trimmedLine);
      return;
  }
  if (word.Kind != TokenClass::ProcName) word.Kind = TokenClass::Plain;
  // The rules lower every code word for their own tests: that copy is
  // read here rather than lowering the word a second time.
  std::optional<LoweredWord> lowered;
  QByteArrayView lw;
  if (rules) {
    rules->OnCodeWord(words, index, trimmedLine);
    if (!rules->LoweredCodeWord(index, &lw)) lw = lowered.emplace(words[size_t(index)].Text).view();
  } else {
    lw = lowered.emplace(word.Text).view();
  }
  // The rules may have grown the table; take the entry afresh.
  LineWord &entry = words[size_t(index)];
  const QByteArrayView key = ReservedKey(lw);
  if (IsReservedCandidate(key) && InWordList(settings.ReserveWords, key) &&
      DirectiveStands(words, index, lw, DirectiveOf(key), trimmedLine, rules)) {
    entry.Kind = TokenClass::Reserved;
    if (settings.Reserve == 1)
      entry.Text = entry.Text.toUpper();
    else if (settings.Reserve == 2)
      entry.Text = LowerAscii(entry.Text);
  }
  if (index == 0 && IsSectionWord(lw)) entry.Kind = TokenClass::Section;
}

void ClassifyLine(std::vector<LineWord> &words, QByteArrayView trimmedLine,
                  const FormatSettings &settings, CodeWordRules *rules) {
  for (size_t i = 0; i < words.size(); ++i)
    ClassifyWord(words, int(i), trimmedLine, settings, rules);
}

std::vector<LineWord> SplitWords(QByteArrayView line, ScanState &state) {
  CommentCarry carry = state.Carry();
  const QByteArrayView trimmed = WordsPart(line, carry);
  std::vector<LineWord> words;
  words.reserve(16);
  LineLexer lexer(trimmed, carry);
  const qsizetype lastSemicolon = trimmed.lastIndexOf(';');
  for (LexedWord w; lexer.Next(w);)
    words.push_back(MakeLineWord(w, QByteArray(trimmed.data() + w.Offset, w.Size), lastSemicolon));
  words.push_back({QByteArray(kSentinelWord), TokenClass::Plain});
  state = ScanState::Of(carry);
  return words;
}

std::vector<LineWord> SplitWords(QByteArrayView line) {
  ScanState state;
  return SplitWords(line, state);
}

}  // namespace scrivane
