/*
 * Appends text to an XML string, turning ampersands, angle brackets and double quotes into
 * entities; apostrophes pass unchanged, so attribute values need double quotes around them.
 */
#include "support/xml_text.hpp"

namespace kiv::test {

void appendEscaped(std::string& xml, std::string_view text) {
    for (const char c : text) {
        switch (c) {
        case '&':
            xml += "&amp;";
            break;
        case '<':
            xml += "&lt;";
            break;
        case '>':
            xml += "&gt;";
            break;
        case '"':
            xml += "&quot;";
            break;
        default:
            xml += c;
        }
    }
}

} // namespace kiv::test
