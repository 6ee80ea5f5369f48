#pragma once
// What the harnesses of the RealTraffic replies share: the API base pointing at a folder
// of reply files (libcurl reads file:// addresses, the form is ignored), so each input
// goes through the real request, status and row code; a session; EGLL as the park
// airport with a small data base; and a clock on which a pause returns at once and ends
// the reader loops, so that a loop makes one round per input.

#include <string_view>

namespace kiv::fuzz {

// Makes all of that on the first call; later calls only clear the readers' stop flags.
void prepareRtReplies();

// The body the next request of `endpoint` ("traffic", "auth", ...) reads.
void serveReply(std::string_view endpoint, std::string_view body);

} // namespace kiv::fuzz
