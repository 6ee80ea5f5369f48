#pragma once
// Keeping the user aircraft's way clear, once a simulator second: on the ground the AI
// aircraft standing where the user stands, in the air (and low) the live aircraft heading
// at the user or standing ahead of it. Main loop only.

namespace kiv {

struct LiveAircraft;

// Removes the live aircraft when it is in the user's way; true when it did.
bool gf_removeAcTooCloseToUser(LiveAircraft& aircraft);
// Removes a live aircraft on the ground, or else a static, where the user aircraft stands.
void gf_removeStaticsNearUser();
// Forgets the user position of the last static check (the run-time reset).
void gf_resetUserCollisionCheck();

} // namespace kiv
