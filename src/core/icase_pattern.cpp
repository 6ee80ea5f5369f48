#include "core/icase_pattern.hpp"

#include "core/strings.hpp"

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace kiv {

namespace {

// The expression engine of IcasePattern. A pattern is parsed into a tree, the tree is
// compiled once into a small program of byte tests and jumps, and the program is run as a set
// of threads that all advance one byte of the text at a time (each instruction at most once
// per position). A match therefore costs at most text length x program size steps, whatever
// the pattern, and nothing recurses on the text. Without captures and back-references a
// thread needs no more state than its instruction.
//
// The grammar, on bytes, with case ignored by ASCII folding (a byte matches when it, its
// lower-case form or its upper-case form does, in classes too):
//   literals; '.' (any byte but '\n' and '\r'); '|'; groups "(...)" and "(?:...)";
//   '^' at the start of the text only and '$' at its end only; "\b" and "\B" (word bytes are
//   [A-Za-z0-9_]); the quantifiers '*', '+', '?', "{n}", "{n,}" and "{n,m}", each optionally
//   followed by '?' (lazy, which cannot change whether the text matches);
//   the escapes \d \D \w \W \s \S, \t \n \r \f \v \0, \xHH, \uHHHH (above 0xFF it matches no
//   byte), \cX with a letter X, and any other escaped byte for itself;
//   classes "[...]" and "[^...]" with ranges, the escapes above ("\b" is backspace there), a
//   '-' first or last taken as itself, and the named sets "[:alpha:]" and the like.
// Back-references "\1".."\9" and look-arounds "(?=" and "(?!" are refused as invalid: matching
// them needs backtracking, whose cost this engine exists to avoid. So are unbalanced
// parentheses, an unterminated class, a reversed range, a quantifier with nothing to repeat
// (first, after '|', '(', an assertion or another quantifier), a bad or reversed "{...}", a
// lone '\' at the end, bad \x, \u and \c escapes and unknown "[:name:]" sets.

// A group nested deeper makes the pattern invalid; it bounds the parser's and the compiler's
// recursion.
constexpr int maxGroupDepth = 256;
// A program longer than this makes the pattern invalid. Counted repeats copy their body, so
// "(?:a{1000}){1000}" would be a million instructions; refusing it bounds the memory of a
// pattern and the cost of each match.
constexpr std::size_t maxProgramSize = 20000;
// The upper bound of a quantifier without one; counts above it saturate just below it.
constexpr std::uint32_t unbounded = std::numeric_limits<std::uint32_t>::max();

using ByteSet = std::bitset<256>;

// Thrown while parsing or compiling an invalid pattern.
struct InvalidPattern {};

enum class Op : std::uint8_t {
    Byte,            // the text's byte, in upper case, equals `byte`
    AnyButLineBreak, // any byte but '\n' and '\r'
    InSet,           // the text's byte is in sets[x]
    TextStart,       // no byte consumed: at the start of the text
    TextEnd,         // no byte consumed: at the end of the text
    WordBoundary,    // no byte consumed: a word byte on exactly one side
    NotWordBoundary, // no byte consumed: word bytes on both sides or on neither
    Split,           // continue at both x and y
    Jump,            // continue at x
    Match,
};

struct Instruction {
    Op op = Op::Match;
    unsigned char byte = 0;
    std::uint32_t x = 0;
    std::uint32_t y = 0;
};

struct Program {
    std::vector<Instruction> code; // starts at 0
    std::vector<ByteSet> sets;     // already folded and negated as the class says
};

struct Node {
    enum class Kind : std::uint8_t {
        Empty,
        Byte,
        AnyButLineBreak,
        InSet,
        Assertion,
        Sequence,
        Alternatives,
        Repeat
    };
    Kind kind = Kind::Empty;
    Op assertion = Op::TextStart;          // Assertion
    unsigned char byte = 0;                // Byte, in upper case
    std::uint32_t set = 0;                 // InSet
    std::uint32_t min = 0;                 // Repeat
    std::uint32_t max = 0;                 // Repeat; `unbounded` for no upper bound
    std::vector<std::uint32_t> children{}; // Sequence, Alternatives; Repeat has one
};

bool isWordByte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void addRange(ByteSet& set, unsigned first, unsigned last) {
    for (unsigned c = first; c <= last; ++c) set.set(c);
}

// The bytes of \d, \w and \s.
ByteSet digitBytes() {
    ByteSet set;
    addRange(set, '0', '9');
    return set;
}
ByteSet wordBytes() {
    ByteSet set;
    for (unsigned c = 0; c < 256; ++c) set[c] = isWordByte(static_cast<unsigned char>(c));
    return set;
}
ByteSet spaceBytes() {
    ByteSet set;
    for (const char c : {' ', '\t', '\n', '\v', '\f', '\r'}) set.set(static_cast<unsigned char>(c));
    return set;
}

// The bytes of a named set "[:name:]" in the C locale; none for an unknown name.
std::optional<ByteSet> namedSet(std::string_view name) {
    ByteSet set;
    const auto letters = [&] {
        addRange(set, 'a', 'z');
        addRange(set, 'A', 'Z');
    };
    if (name == "alpha") {
        letters();
    } else if (name == "digit" || name == "d") {
        set = digitBytes();
    } else if (name == "alnum") {
        letters();
        addRange(set, '0', '9');
    } else if (name == "w") {
        set = wordBytes();
    } else if (name == "upper") {
        addRange(set, 'A', 'Z');
    } else if (name == "lower") {
        addRange(set, 'a', 'z');
    } else if (name == "space" || name == "s") {
        set = spaceBytes();
    } else if (name == "punct") {
        addRange(set, 0x21, 0x2F);
        addRange(set, 0x3A, 0x40);
        addRange(set, 0x5B, 0x60);
        addRange(set, 0x7B, 0x7E);
    } else if (name == "xdigit") {
        addRange(set, '0', '9');
        addRange(set, 'a', 'f');
        addRange(set, 'A', 'F');
    } else if (name == "blank") {
        set.set(' ');
        set.set('\t');
    } else if (name == "cntrl") {
        addRange(set, 0x00, 0x1F);
        set.set(0x7F);
    } else if (name == "graph") {
        addRange(set, 0x21, 0x7E);
    } else if (name == "print") {
        addRange(set, 0x20, 0x7E);
    } else {
        return std::nullopt;
    }
    return set;
}

// The set of the bytes that match a class with case ignored: a byte is in it when it, its
// lower-case or its upper-case form is in `set`; then negated for "[^...]".
ByteSet foldedSet(ByteSet set, bool negated) {
    for (unsigned lower = 'a'; lower <= 'z'; ++lower) {
        const unsigned upper = lower - 'a' + 'A';
        if (set[lower] || set[upper]) {
            set.set(lower);
            set.set(upper);
        }
    }
    if (negated) set.flip();
    return set;
}

// Parses a pattern into a tree of nodes; throws InvalidPattern. Recursion is only per group
// level, and groups nest at most maxGroupDepth deep.
class Parser {
public:
    Parser(std::string_view pattern, std::vector<Node>& nodes, std::vector<ByteSet>& sets)
        : pattern_(pattern), nodes_(nodes), sets_(sets) {}

    // The root of the tree of the whole pattern.
    std::uint32_t parse() {
        std::vector<std::uint32_t> top = branches(0);
        if (more()) throw InvalidPattern{}; // a ')' without its '('
        if (top.size() == 1) return top.front();
        return add(Node{.kind = Node::Kind::Alternatives, .children = std::move(top)});
    }

private:
    bool more() const { return position_ < pattern_.size(); }
    char peek() const { return pattern_[position_]; }
    char next() {
        if (!more()) throw InvalidPattern{};
        return pattern_[position_++];
    }

    std::uint32_t add(Node node) {
        nodes_.push_back(std::move(node));
        return static_cast<std::uint32_t>(nodes_.size() - 1);
    }
    std::uint32_t addSet(const ByteSet& set) {
        sets_.push_back(set);
        Node node{.kind = Node::Kind::InSet};
        node.set = static_cast<std::uint32_t>(sets_.size() - 1);
        return add(std::move(node));
    }
    // A byte value from an escape; one above 0xFF matches no byte.
    std::uint32_t addByteValue(std::uint32_t value) {
        if (value > 0xFF) return addSet(ByteSet());
        return add(Node{.kind = Node::Kind::Byte,
                        .byte = static_cast<unsigned char>(gf_upperAscii(static_cast<char>(value)))});
    }

    // The alternatives of a group or of the whole pattern.
    std::vector<std::uint32_t> branches(int depth) {
        std::vector<std::uint32_t> found{sequence(depth)};
        while (more() && peek() == '|') {
            ++position_;
            found.push_back(sequence(depth));
        }
        return found;
    }

    std::uint32_t sequence(int depth) {
        std::vector<std::uint32_t> items;
        while (more() && peek() != '|' && peek() != ')') items.push_back(term(depth));
        if (items.empty()) return add(Node{});
        if (items.size() == 1) return items.front();
        return add(Node{.kind = Node::Kind::Sequence, .children = std::move(items)});
    }

    static bool startsQuantifier(char c) { return c == '*' || c == '+' || c == '?' || c == '{'; }

    // An atom with its quantifier, or an assertion.
    std::uint32_t term(int depth) {
        // A quantifier here has nothing to repeat: at the start, after '|' or '(', after an
        // assertion, or after another quantifier (its lazy '?' already taken).
        if (startsQuantifier(peek())) throw InvalidPattern{};
        bool repeatable = true;
        std::uint32_t atom = 0;
        const char c = next();
        switch (c) {
        case '^':
        case '$':
            atom =
                add(Node{.kind = Node::Kind::Assertion, .assertion = c == '^' ? Op::TextStart : Op::TextEnd});
            repeatable = false;
            break;
        case '.':
            atom = add(Node{.kind = Node::Kind::AnyButLineBreak});
            break;
        case '(':
            atom = group(depth);
            break;
        case '[':
            atom = byteClass();
            break;
        case '\\':
            if (more() && (peek() == 'b' || peek() == 'B')) {
                atom = add(Node{.kind = Node::Kind::Assertion,
                                .assertion = next() == 'b' ? Op::WordBoundary : Op::NotWordBoundary});
                repeatable = false;
            } else {
                atom = escape();
            }
            break;
        default:
            atom = addByteValue(static_cast<unsigned char>(c));
            break;
        }
        if (!more() || !startsQuantifier(peek())) return atom;
        if (!repeatable) throw InvalidPattern{};
        Node repeat{.kind = Node::Kind::Repeat, .children = {atom}};
        quantifier(repeat.min, repeat.max);
        if (more() && peek() == '?') ++position_; // lazy: the same yes or no
        return add(std::move(repeat));
    }

    std::uint32_t group(int depth) {
        if (depth + 1 > maxGroupDepth) throw InvalidPattern{};
        if (more() && peek() == '?') {
            // Only "(?:"; look-arounds and other "(?" forms are refused.
            ++position_;
            if (next() != ':') throw InvalidPattern{};
        }
        std::vector<std::uint32_t> inner = branches(depth + 1);
        if (next() != ')') throw InvalidPattern{};
        if (inner.size() == 1) return inner.front();
        return add(Node{.kind = Node::Kind::Alternatives, .children = std::move(inner)});
    }

    void quantifier(std::uint32_t& min, std::uint32_t& max) {
        switch (next()) {
        case '*':
            min = 0, max = unbounded;
            return;
        case '+':
            min = 1, max = unbounded;
            return;
        case '?':
            min = 0, max = 1;
            return;
        default: // '{'
            break;
        }
        min = number();
        max = min;
        if (more() && peek() == ',') {
            ++position_;
            max = more() && peek() == '}' ? unbounded : number();
        }
        if (next() != '}' || max < min) throw InvalidPattern{};
    }

    // At least one decimal digit; a value too large for any program saturates.
    std::uint32_t number() {
        if (!more() || peek() < '0' || peek() > '9') throw InvalidPattern{};
        std::uint64_t value = 0;
        while (more() && peek() >= '0' && peek() <= '9')
            value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(next() - '0'), unbounded - 1);
        return static_cast<std::uint32_t>(value);
    }

    // The value of `digits` hexadecimal digits.
    std::uint32_t hex(int digits) {
        std::uint32_t value = 0;
        for (int i = 0; i < digits; ++i) {
            const char c = next();
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) throw InvalidPattern{};
            value = value * 16 + static_cast<std::uint32_t>(digit);
        }
        return value;
    }

    // The set of \d \D \w \W \s \S named by `c`, if it names one.
    static std::optional<ByteSet> escapedSet(char c) {
        switch (c) {
        case 'd': return digitBytes();
        case 'D': return ~digitBytes();
        case 'w': return wordBytes();
        case 'W': return ~wordBytes();
        case 's': return spaceBytes();
        case 'S': return ~spaceBytes();
        default: return std::nullopt;
        }
    }

    // The byte value of the escape whose letter `c` was just read: \t \n \r \f \v \0 \xHH
    // \uHHHH \cX, or `c` itself.
    std::uint32_t escapedValue(char c) {
        // A back-reference (in a class too, where it would be an octal escape).
        if (c >= '1' && c <= '9') throw InvalidPattern{};
        switch (c) {
        case 't': return '\t';
        case 'n': return '\n';
        case 'r': return '\r';
        case 'f': return '\f';
        case 'v': return '\v';
        case '0': return 0;
        case 'x': return hex(2);
        case 'u': return hex(4);
        case 'c': {
            const char letter = next();
            if (!isAsciiLetter(letter)) throw InvalidPattern{};
            return static_cast<unsigned char>(letter) % 32;
        }
        default: return static_cast<unsigned char>(c);
        }
    }

    // After '\' outside a class, but for \b and \B.
    std::uint32_t escape() {
        const char c = next(); // a lone '\' at the end is invalid
        if (const std::optional<ByteSet> set = escapedSet(c)) return addSet(*set);
        return addByteValue(escapedValue(c));
    }

    // One member of a class: a byte value, or a set (\d and the like, or "[:name:]").
    struct ClassMember {
        std::uint32_t value = 0;
        std::optional<ByteSet> set{};
    };

    ClassMember classMember() {
        const char c = next(); // the end of the pattern: an unterminated class
        if (c == '\\') {
            const char escaped = next();
            if (escaped == 'b') return {.value = '\b'};
            if (std::optional<ByteSet> set = escapedSet(escaped)) return {.set = std::move(set)};
            return {.value = escapedValue(escaped)};
        }
        if (c == '[' && more() && peek() == ':') {
            const std::size_t nameStart = position_ + 1;
            const std::size_t nameEnd = pattern_.find(":]", nameStart);
            if (nameEnd == std::string_view::npos) throw InvalidPattern{};
            std::optional<ByteSet> set = namedSet(pattern_.substr(nameStart, nameEnd - nameStart));
            if (!set) throw InvalidPattern{};
            position_ = nameEnd + 2;
            return {.set = std::move(set)};
        }
        return {.value = static_cast<unsigned char>(c)};
    }

    // After '['.
    std::uint32_t byteClass() {
        const bool negated = more() && peek() == '^';
        if (negated) ++position_;
        ByteSet set;
        // "[]" matches no byte and "[^]" any byte.
        while (true) {
            if (!more()) throw InvalidPattern{};
            if (peek() == ']') {
                ++position_;
                break;
            }
            const ClassMember first = classMember();
            // A '-' before the closing ']' is itself, as is one first in the class or right
            // after a range: those are read as members.
            if (more() && peek() == '-' && position_ + 1 < pattern_.size() &&
                pattern_[position_ + 1] != ']') {
                ++position_;
                const ClassMember last = classMember();
                if (first.set || last.set || last.value < first.value) throw InvalidPattern{};
                if (first.value <= 0xFF)
                    addRange(set, first.value, std::min<std::uint32_t>(last.value, 0xFF));
            } else if (first.set) {
                set |= *first.set;
            } else if (first.value <= 0xFF) {
                set.set(first.value);
            }
        }
        return addSet(foldedSet(set, negated));
    }

    std::string_view pattern_;
    std::size_t position_ = 0;
    std::vector<Node>& nodes_;
    std::vector<ByteSet>& sets_;
};

// Turns the tree into instructions; throws InvalidPattern past maxProgramSize. Recursion is
// per tree level, which the group depth bounds.
class Compiler {
public:
    Compiler(const std::vector<Node>& nodes, std::vector<Instruction>& code) : nodes_(nodes), code_(code) {}

    void compile(std::uint32_t index) {
        const Node& node = nodes_[index];
        switch (node.kind) {
        case Node::Kind::Empty: return;
        case Node::Kind::Byte: add({.op = Op::Byte, .byte = node.byte}); return;
        case Node::Kind::AnyButLineBreak: add({.op = Op::AnyButLineBreak}); return;
        case Node::Kind::InSet: add({.op = Op::InSet, .x = node.set}); return;
        case Node::Kind::Assertion: add({.op = node.assertion}); return;
        case Node::Kind::Sequence:
            for (const std::uint32_t child : node.children) compile(child);
            return;
        case Node::Kind::Alternatives: alternatives(node.children); return;
        case Node::Kind::Repeat: repeat(node.children.front(), node.min, node.max); return;
        }
    }

    std::uint32_t add(const Instruction& instruction) {
        if (code_.size() >= maxProgramSize) throw InvalidPattern{};
        code_.push_back(instruction);
        return here() - 1;
    }

private:
    std::uint32_t here() const { return static_cast<std::uint32_t>(code_.size()); }

    // Split to each branch in turn; each branch but the last jumps past the others.
    void alternatives(const std::vector<std::uint32_t>& branches) {
        std::vector<std::uint32_t> exits;
        for (std::size_t i = 0; i + 1 < branches.size(); ++i) {
            const std::uint32_t split = add({.op = Op::Split, .x = here() + 1});
            compile(branches[i]);
            exits.push_back(add({.op = Op::Jump}));
            code_[split].y = here();
        }
        compile(branches.back());
        for (const std::uint32_t exit : exits) code_[exit].x = here();
    }

    // Appends a copy of code_[begin, end), whose jumps stay inside it or lead to `end`.
    void copy(std::uint32_t begin, std::uint32_t end) {
        const std::uint32_t shift = here() - begin;
        for (std::uint32_t i = begin; i < end; ++i) {
            Instruction instruction = code_[i]; // by value: add() may move the code
            if (instruction.op == Op::Split || instruction.op == Op::Jump) {
                instruction.x += shift;
                instruction.y += shift;
            }
            add(instruction);
        }
    }

    // The body compiled once and copied for the further repeats: `min` copies, then either a
    // loop back over the last one or (max - min) optional ones.
    void repeat(std::uint32_t body, std::uint32_t min, std::uint32_t max) {
        if (max == 0) return;
        std::vector<std::uint32_t> exits; // splits whose second way leads past the repeat
        std::uint32_t begin = here();
        std::uint32_t copies = 1;
        if (min == 0) {
            exits.push_back(add({.op = Op::Split, .x = here() + 1}));
            begin = here();
        }
        compile(body);
        const std::uint32_t end = here();
        if (end == begin) { // an empty body: the repeat too matches just the empty text
            code_.resize(min == 0 ? begin - 1 : begin);
            return;
        }
        std::uint32_t last = begin;
        if (min == 0 && max == unbounded) {
            add({.op = Op::Jump, .x = begin - 1});
        } else {
            for (; copies < min; ++copies) {
                last = here();
                copy(begin, end);
            }
            if (max == unbounded) {
                add({.op = Op::Split, .x = last, .y = here() + 1});
            } else {
                for (; copies < max; ++copies) {
                    exits.push_back(add({.op = Op::Split, .x = here() + 1}));
                    copy(begin, end);
                }
            }
        }
        for (const std::uint32_t exit : exits) code_[exit].y = here();
    }

    const std::vector<Node>& nodes_;
    std::vector<Instruction>& code_;
};

// The program that a whole text matches when it matches the text ".*" + pattern + ".*" read
// as one expression, or none when that is invalid. Read as one text, a '?' first in the pattern
// makes the leading star lazy, a lone '\' last escapes the trailing dot, and with top-level
// alternatives the leading star belongs to the first one only and the trailing one to the last.
std::optional<Program> compileExpression(std::string_view pattern) {
    try {
        const std::string expression = std::string(".*").append(pattern).append(".*");
        Program program;
        std::vector<Node> nodes;
        const std::uint32_t root = Parser(expression, nodes, program.sets).parse();
        Compiler compiler(nodes, program.code);
        compiler.compile(root);
        compiler.add({.op = Op::TextEnd});
        compiler.add({.op = Op::Match});
        return program;
    } catch (const InvalidPattern&) {
        return std::nullopt;
    }
}

bool atWordBoundary(std::string_view text, std::size_t position) {
    const bool before = position > 0 && isWordByte(static_cast<unsigned char>(text[position - 1]));
    const bool after = position < text.size() && isWordByte(static_cast<unsigned char>(text[position]));
    return before != after;
}

// Whether a byte-consuming instruction takes the byte `c`.
bool consumes(const Program& program, const Instruction& instruction, unsigned char c) {
    switch (instruction.op) {
    case Op::Byte: return gf_upperAscii(static_cast<char>(c)) == static_cast<char>(instruction.byte);
    case Op::AnyButLineBreak: return c != '\n' && c != '\r';
    default: return program.sets[instruction.x][c];
    }
}

// Runs the program over the text: the threads at each position are a list of byte-consuming
// instructions, each added once (addedAt holds 1 + the position of the list an instruction is
// in), and the instructions that consume nothing are followed at once with an explicit stack.
bool runProgram(const Program& program, std::string_view text) {
    const std::vector<Instruction>& code = program.code;
    std::vector<std::uint32_t> addedAt(code.size(), 0);
    std::vector<std::uint32_t> current, following, pending;
    current.reserve(code.size());
    following.reserve(code.size());

    // Adds the thread at `start` and all it leads to without consuming to `threads`, for
    // `position`; true when one of them reaches Match, which only the end of the text reaches.
    const auto addThread = [&](std::vector<std::uint32_t>& threads, std::uint32_t start,
                               std::size_t position) {
        const auto generation = static_cast<std::uint32_t>(position + 1);
        pending.assign(1, start);
        while (!pending.empty()) {
            const std::uint32_t at = pending.back();
            pending.pop_back();
            if (addedAt[at] == generation) continue;
            addedAt[at] = generation;
            const Instruction& instruction = code[at];
            switch (instruction.op) {
            case Op::Match:
                return true;
            case Op::Jump:
                pending.push_back(instruction.x);
                break;
            case Op::Split:
                pending.push_back(instruction.y);
                pending.push_back(instruction.x);
                break;
            case Op::TextStart:
                if (position == 0) pending.push_back(at + 1);
                break;
            case Op::TextEnd:
                if (position == text.size()) pending.push_back(at + 1);
                break;
            case Op::WordBoundary:
                if (atWordBoundary(text, position)) pending.push_back(at + 1);
                break;
            case Op::NotWordBoundary:
                if (!atWordBoundary(text, position)) pending.push_back(at + 1);
                break;
            default:
                threads.push_back(at);
                break;
            }
        }
        return false;
    };

    if (addThread(current, 0, 0)) return true;
    for (std::size_t position = 0; position < text.size(); ++position) {
        const auto c = static_cast<unsigned char>(text[position]);
        following.clear();
        for (const std::uint32_t at : current) {
            if (consumes(program, code[at], c) && addThread(following, at + 1, position + 1)) return true;
        }
        std::swap(current, following);
    }
    return false;
}

} // namespace

struct IcasePattern::Compiled {
    Program program;
};

IcasePattern::IcasePattern(std::string_view pattern) {
    if (pattern.size() > maxPatternSize) return; // neither plain text nor an expression: no match
    literal_ = pattern.find_first_of("^$\\.*+?()[]{}|") == std::string_view::npos;
    if (literal_) {
        upperLiteral_.reserve(pattern.size());
        for (char c : pattern) upperLiteral_.push_back(gf_upperAscii(c));
        return;
    }
    try {
        if (std::optional<Program> program = compileExpression(pattern))
            expression_ = std::make_shared<const Compiled>(Compiled{std::move(*program)});
    } catch (...) {
        expression_.reset();
    }
}

bool IcasePattern::matches(std::string_view text) const {
    // ".*" stops at a line break, so a text holding one never matches as a whole.
    if (text.find_first_of("\r\n") != std::string_view::npos) return false;
    if (literal_) {
        const auto equalIgnoringCase = [](char a, char b) { return gf_upperAscii(a) == b; };
        return std::search(text.begin(), text.end(), upperLiteral_.begin(), upperLiteral_.end(),
                           equalIgnoringCase) != text.end() ||
               upperLiteral_.empty();
    }
    if (!expression_ || text.size() > maxExpressionSubject) return false;
    try {
        return runProgram(expression_->program, text);
    } catch (...) {
        return false;
    }
}

bool gf_matchesPatternIcase(std::string_view text, std::string_view pattern) {
    return IcasePattern(pattern).matches(text);
}

} // namespace kiv
