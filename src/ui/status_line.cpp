/*
 * Passes a non-empty text to the log when the caller asks for it.
 */
#include "ui/status_line.hpp"

#include "core/log.hpp"

namespace kiv {

void gf_showStatus(std::string_view text, bool log) {
    if (log && !text.empty()) gf_log(text);
}

} // namespace kiv
