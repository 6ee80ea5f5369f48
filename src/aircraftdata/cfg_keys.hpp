#pragma once
// Key lines and livery headers of aircraft.cfg and sim.cfg. A livery section of such a
// file looks like this (Prepar3D, with the inline comments real packages carry):
//
//   [fltsim.0]
//   title=MAIW_NBAI_F2_SAF Ala14 C.16-31
//   sim=NBAI_Typhoon_F2_AI_ONLY
//   model=long //clean,long
//   texture=Ala 14_14-01
//   atc_id=14-01
//   atc_parking_types=MIL_COMBAT
//   atc_parking_codes=141F,142F
//
// A key line is the whole line: optional blanks, the key in any case, optional blanks,
// '=', and a value that the blanks around it do not belong to, so TITLE = x and title=x
// both give x, and a line with anything before the key ("//title=x") is no key line. The
// matchers give exactly what a whole-line match of \s*(key)\s*=\s*(.*\S)\s* gives
// (ECMAScript, case ignored, blanks as the C locale's isspace): the value never starts or
// ends with a blank, is never empty, and holds no line feed or carriage return. They walk
// the line once, without a regular expression, so a scan's thousands of lines per file
// cost little and a line of any length is safe.

#include <string>
#include <string_view>

namespace kiv {

// The value of the key line, a view into `line`; empty when the line is no line of `key`.
std::string_view lf_matchCfgKey(std::string_view line, std::string_view key);

// Each gives the key's value and true, or leaves `value` alone and gives false.
bool lf_readTitleKey(std::string_view line, std::string& value);
bool lf_readAtcModelKey(std::string_view line, std::string& value);
bool lf_readAtcIdKey(std::string_view line, std::string& value);
bool lf_readAtcParkingTypesKey(std::string_view line, std::string& value);
bool lf_readAtcParkingCodesKey(std::string_view line, std::string& value);

// The folder and file names: text from "//" on is a comment and not part of them, and
// blanks before it are dropped, so "model=long //clean,long" gives "long" and
// "texture= //none" the empty name.
bool lf_readSimKey(std::string_view line, std::string& value);
bool lf_readModelKey(std::string_view line, std::string& value);
bool lf_readTextureKey(std::string_view line, std::string& value);

// The value without an inline "//" comment and the blanks before it.
std::string_view lf_cutInlineComment(std::string_view value);

// The number text of a livery header line: the digits of [fltsim.N] (any case, blanks
// around it allowed); "10000" for a line that holds "[fltsim." or "[FLTSIM." but is no
// such header (a header without a usable number); empty for a line whose first two
// characters are "//" and for every other line.
std::string_view lf_fltsimSectionNumber(std::string_view line);

// The number that stands for a header without a usable number.
inline constexpr std::string_view brokenHeaderNumber = "10000";

// Blanks as the C locale's isspace gives them.
inline bool lf_isBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

} // namespace kiv
