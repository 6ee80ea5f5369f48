#pragma once
// Case-insensitive patterns: publisher names and the like matched against file paths, with
// the expression syntax the names may use, at a bounded cost for any pattern and text.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace kiv {

// A pattern that a whole line of text matches as the expression ".*" + pattern + ".*", read as
// one text (ECMAScript syntax without back-references and look-arounds, on bytes, ASCII case
// ignored): so a '?' first makes the leading star lazy, and a lone '\' last escapes the
// trailing dot. An invalid pattern matches nothing, and so does one longer than
// maxPatternSize. A pattern without expression characters, the usual case, is matched by
// hand. A real expression is compiled once and matched in steps of at most text length x
// program size; it is only tried on texts of up to maxExpressionSubject characters (paths
// and names), which keeps each match's cost bounded; a longer text does not match it.
class IcasePattern {
public:
    static constexpr std::size_t maxExpressionSubject = 1024;
    // Names are far shorter. A longer pattern is refused before it is read, since reading one
    // takes tens of bytes and some time per byte before a program too large is refused.
    static constexpr std::size_t maxPatternSize = 4096;

    explicit IcasePattern(std::string_view pattern);
    bool matches(std::string_view text) const;

private:
    struct Compiled; // the expression engine stays out of this widely included header

    std::string upperLiteral_;                   // the pattern in upper case, when it is plain text
    bool literal_ = false;
    std::shared_ptr<const Compiled> expression_; // otherwise its compiled form; none when invalid
};

// IcasePattern(pattern).matches(text), for a pattern used once.
bool gf_matchesPatternIcase(std::string_view text, std::string_view pattern);

} // namespace kiv
