/*
 * Holds the locked queue that carries notices from other threads to the main loop.
 */
#include "traffic/simlink/sim_notice.hpp"

namespace kiv {

std::mutex noticeMutex;
std::vector<SimNotice> noticeQueue;

void gf_postSimNotice(const SimNotice& notice)
{
    const std::lock_guard lock(noticeMutex);
    noticeQueue.push_back(notice);
}

} // namespace kiv
