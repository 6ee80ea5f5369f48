#pragma once
// The scrambled form in which the downloaded data files (dbase.xml, AIG-regcodes.xml) hold
// registrations, airline codes and model codes. Every character is shifted within the
// alphabet '-' (45) .. 'Z' (90) by a constant of its position, wrapping once; airline and
// model codes are also moved to other positions. The constants live in code_scrambler.cpp
// only: every data file that the program reads must be scrambled with them. They obscure
// public data and protect nothing.
//
// All routines are pure functions of their input and may run on any thread.

#include <string>
#include <string_view>

namespace kiv {

// The stored character c unscrambled with shift k: r = c - k, then less 46 above 'Z' or
// plus 46 below '-'.
char lf_decryptChar(char c, int k);

// A stored registration to the registration: '+' stays, every other character is shifted
// by the key of its position. Raises std::out_of_range ("invalid array<T, N> subscript")
// for a character other than '+' at position 24 or later.
std::string lf_decryptRegcode(std::string_view stored);

// The exact inverse of lf_decryptRegcode. A registration of 1 or of more than 24
// characters is written to the log as a warning; a lower-case letter is logged and raises
// std::runtime_error ("regcode encrypt error").
std::string gf_encryptRegcode(std::string_view registration);

// A stored airline code (6 characters, three of them filler) to the 3-letter code. A
// 3-character text was stored unscrambled: it passes unchanged with a warning line. Any
// other length but 0 raises std::runtime_error ("decrypt airl \"{}\" error").
std::string lf_decryptAirline(std::string_view stored);

// A stored model code of 2, 3 or 4 characters to the model code of the same length. A
// longer text gives the 2-character code of its first two characters; a 1-character text
// is no model code and gives the empty text.
std::string lf_decryptModel(std::string_view stored);

// The inverses, for the programs and fixtures that write data files: a 3-letter airline
// code to its 6-character stored form (filler derived from the code), a model code of 2,
// 3 or 4 characters to its stored form. The empty text stays empty; any other length
// raises std::invalid_argument.
std::string gf_encryptAirline(std::string_view code);
std::string gf_encryptModel(std::string_view code);

} // namespace kiv
