/*
 * Converts registrations, airline codes and model codes between plain and stored form by shifting
 * characters and, for the two kinds of code, moving them. Both directions read the same tables:
 * encrypting adds the shift that decrypting subtracts, and writes to the position that decrypting
 * reads. A changed constant therefore changes both directions at once, and data stored with the
 * earlier value no longer reads back.
 */
#include "aircraftdata/code_scrambler.hpp"

#include "core/log.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>

#include <fmt/format.h>

namespace kiv {

namespace {

// The scrambling constants shared by the program and every data file it reads.

// Shift of the registration character at each position 0..23.
constexpr std::array<int, 24> codeKeyTable = {7, -3,  12, 5, -9,  21, 2,  -14, 17, 8,  -6, 11,
                                              3, -19, 15, 1, -11, 9,  24, -4,  13, -8, 6,  19};

// A stored airline code has 6 characters; letter j of the code sits at position
// airlinePositions[j] with shift airlineShifts[j]. Positions 0, 2 and 5 are filler.
constexpr std::size_t storedAirlineLength = 6;
constexpr std::array<std::size_t, 3> airlinePositions = {4, 1, 3};
// For "YE3XP8", position 4 gives 'P' (80) - 5 = 'K', position 1 gives 'E' (69) + 7 = 'L' and
// position 3 gives 'X' (88) - 11 = 'M'.
constexpr std::array<int, 3> airlineShifts = {5, -7, 11};
constexpr std::array<std::size_t, 3> airlineFillerPositions = {0, 2, 5};

// A stored model code of n characters: output character j comes from stored position
// perm[j] with shift shifts[j].
template <std::size_t N> struct ModelScheme {
    // Must hold each of 0..N-1 once; otherwise encrypting would leave a stored position at its
    // initial null character.
    std::array<std::size_t, N> perm;
    std::array<int, N> shifts;
};
constexpr ModelScheme<2> modelScheme2 = {{1, 0}, {3, -5}};
constexpr ModelScheme<3> modelScheme3 = {{2, 0, 1}, {4, -2, 9}};
// "4;5;" gives A320: ';' (59) + 6 = 'A', ';' - 8 = '3', '4' (52) - 2 = '2' and '5' (53) - 5 = '0'.
constexpr ModelScheme<4> modelScheme4 = {{3, 1, 0, 2}, {-6, 8, 2, 5}};

constexpr int alphabetFirst = 45; // '-'
constexpr int alphabetLast = 90;  // 'Z'
constexpr int alphabetSize = 46;

// One wrap is enough because every shift used here is smaller than the alphabet, provided that the
// character lies in the alphabet. 'Z' (90) shifted by 7 is 97 and wraps to 51, '3'; decrypting
// takes 51 to 44 and back up to 90.
char lf_wrap(int r) {
    if (r > alphabetLast)
        r -= alphabetSize;
    else if (r < alphabetFirst)
        r += alphabetSize;
    return static_cast<char>(r);
}

char lf_encryptChar(char c, int k) {
    // The cast gives bytes above 127 the same negative value whether plain char is signed or not.
    return lf_wrap(static_cast<std::int8_t>(c) + k);
}

[[noreturn]] void lf_registrationTooLong() {
    throw std::out_of_range("invalid array<T, N> subscript");
}

// Reads stored at every index below N without a check, so the caller must pass at least N
// characters; lf_decryptModel ensures this by its switch on the length.
template <std::size_t N>
std::string lf_decryptModelWith(const ModelScheme<N>& scheme, std::string_view stored) {
    std::string code(N, '\0');
    for (std::size_t j = 0; j < N; ++j)
        code[j] = lf_decryptChar(stored[scheme.perm[j]], scheme.shifts[j]);
    return code;
}

template <std::size_t N>
std::string lf_encryptModelWith(const ModelScheme<N>& scheme, std::string_view code) {
    std::string stored(N, '\0');
    for (std::size_t j = 0; j < N; ++j)
        stored[scheme.perm[j]] = lf_encryptChar(code[j], scheme.shifts[j]);
    return stored;
}

} // namespace

char lf_decryptChar(char c, int k) {
    return lf_wrap(static_cast<std::int8_t>(c) - k);
}

std::string lf_decryptRegcode(std::string_view stored) {
    std::string registration(stored);
    for (std::size_t i = 0; i < registration.size(); ++i) {
        char& c = registration[i];
        // '+' (43) lies outside the alphabet, so no shifted character of the alphabet can turn
        // into one. It still takes up a position: the character after it uses the key of its own
        // index.
        if (c == '+') continue;
        // Tested after '+', so a '+' beyond the table passes and only a character that needs a key
        // raises.
        if (i >= codeKeyTable.size()) lf_registrationTooLong();
        c = lf_decryptChar(c, codeKeyTable[i]);
    }
    return registration;
}

std::string gf_encryptRegcode(std::string_view registration) {
    if (registration.empty()) return {};
    // Only a warning: a text that is too long goes on into the loop, which raises at the first
    // character without a key.
    if (registration.size() == 1 || registration.size() > codeKeyTable.size()) gf_logMarked(registration);
    std::string stored(registration);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        char& c = stored[i];
        // Lower case lies above 'Z' and would not survive the round trip. This test precedes the
        // one for the position, so a lower-case letter raises runtime_error even beyond the table.
        if (c >= 'a' && c <= 'z') {
            gf_log(fmt::format("lower case in regcode encryp {}", registration));
            throw std::runtime_error("regcode encrypt error");
        }
        if (c == '+') continue;
        if (i >= codeKeyTable.size()) lf_registrationTooLong();
        c = lf_encryptChar(c, codeKeyTable[i]);
    }
    return stored;
}

std::string lf_decryptAirline(std::string_view stored) {
    if (stored.empty()) return {};
    if (stored.size() == storedAirlineLength) {
        std::string code(airlinePositions.size(), '\0');
        for (std::size_t j = 0; j < code.size(); ++j)
            code[j] = lf_decryptChar(stored[airlinePositions[j]], airlineShifts[j]);
        return code;
    }
    if (stored.size() == airlinePositions.size()) {
        gf_logMarked(fmt::format("Unencrypted airline {} in decrypt airl?", stored));
        return std::string(stored);
    }
    throw std::runtime_error(fmt::format("decrypt airl \"{}\" error", stored));
}

std::string lf_decryptModel(std::string_view stored) {
    switch (stored.size()) {
    case 0:
    case 1:
        return {};
    case 3:
        return lf_decryptModelWith(modelScheme3, stored);
    case 4:
        return lf_decryptModelWith(modelScheme4, stored);
    default:
        // Reached with length 2 or with 5 and more, so two characters are there to take.
        return lf_decryptModelWith(modelScheme2, stored.substr(0, 2));
    }
}

std::string gf_encryptAirline(std::string_view code) {
    if (code.empty()) return {};
    if (code.size() != airlinePositions.size())
        throw std::invalid_argument(fmt::format("airline code \"{}\" is not 3 characters long", code));
    // The two loops together fill all six positions. For KLM the filler is 'L' + 13 = 'Y', 'M' +
    // 20 = 97, wrapped to '3', and 'K' + 27 = 102, wrapped to '8', which gives "YE3XP8".
    // Decrypting ignores the filler.
    std::string stored(storedAirlineLength, '\0');
    for (std::size_t j = 0; j < code.size(); ++j)
        stored[airlinePositions[j]] = lf_encryptChar(code[j], airlineShifts[j]);
    // Filler that varies with the code, so that equal letters do not show.
    for (std::size_t f = 0; f < airlineFillerPositions.size(); ++f)
        stored[airlineFillerPositions[f]] =
            lf_encryptChar(code[(f + 1) % code.size()], static_cast<int>(7 * f + 13));
    return stored;
}

std::string gf_encryptModel(std::string_view code) {
    switch (code.size()) {
    case 0:
        return {};
    case 2:
        return lf_encryptModelWith(modelScheme2, code);
    case 3:
        return lf_encryptModelWith(modelScheme3, code);
    case 4:
        return lf_encryptModelWith(modelScheme4, code);
    // Stricter than lf_decryptModel, which shortens long texts: a code without a scheme of its own
    // length could not be read back.
    default:
        throw std::invalid_argument(fmt::format("model code \"{}\" is not 2 to 4 characters long", code));
    }
}

} // namespace kiv
