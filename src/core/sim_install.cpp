/*
 * Finds out which Prepar3D versions are installed and where from their keys under
 * HKEY_LOCAL_MACHINE, and works out the major version from SIM_INSTALL_PATH. It also holds the
 * stock airport path, which one mutex guards and which is empty until gf_storeStockAirportsPath
 * sets it.
 */
#include "core/sim_install.hpp"

#include "core/parameters/parameter_table.hpp"
#include "platform/registry.hpp"

#include "platform/files.hpp"
#include "platform/path.hpp"

#include <fmt/format.h>
#include <mutex>

namespace kiv {

namespace p = platform;

namespace {

std::string registryKey(int version) { return fmt::format("SOFTWARE\\Lockheed Martin\\Prepar3D v{}", version); }

} // namespace

bool gf_isP3dInstalled(int version) {
    p::HKEY key = nullptr;
    // KEY_WOW64_64KEY selects the 64-bit registry view, so a 32-bit process looks in the same
    // place.
    if (p::RegOpenKeyEx(p::HKEY_LOCAL_MACHINE, registryKey(version), 0, p::KEY_READ | p::KEY_WOW64_64KEY, &key) !=
        static_cast<p::LSTATUS>(p::ERROR_SUCCESS))
        return false;
    p::RegCloseKey(key);
    return true;
}

std::string gf_getP3dSetupPath(int version) {
    p::HKEY key = nullptr;
    if (p::RegOpenKeyEx(p::HKEY_LOCAL_MACHINE, registryKey(version), 0, p::KEY_READ | p::KEY_WOW64_64KEY, &key) !=
        static_cast<p::LSTATUS>(p::ERROR_SUCCESS))
        return {};
    std::string path;
    p::DWORD type = 0;
    if (p::RegGetValue(key, "", "SetupPath", p::RRF_RT_REG_SZ, &type, &path) !=
        static_cast<p::LSTATUS>(p::ERROR_SUCCESS))
        path.clear();
    p::RegCloseKey(key);
    return path;
}

bool p3dV5Installed() {
    // The static keeps the first answer, so an installation made or removed while the program runs
    // goes unnoticed.
    static const bool installed = gf_isP3dInstalled(5);
    return installed;
}

bool p3dV6Installed() {
    static const bool installed = gf_isP3dInstalled(6);
    return installed;
}

std::string gf_getP3dMajorVersion() {
    const std::string path = SIM_INSTALL_PATH.currentValue();
    // A "v5" anywhere in the path counts, parent folders included, and it is tested before "v6": a
    // path with both gives "5".
    if (path.find("v5") != std::string::npos || path.find("V5") != std::string::npos) return "5";
    if (path.find("v6") != std::string::npos || path.find("V6") != std::string::npos) return "6";
    return std::to_string(P3D_VERSION.current.load());
}

namespace {

std::mutex stockAirportsMutex;
std::string stockAirportsPath;

} // namespace

std::string gf_stockAirportsPath() {
    std::lock_guard lock(stockAirportsMutex);
    // The copy is made under the lock, so the caller's text stays intact when another thread
    // stores a new path.
    return stockAirportsPath;
}

void gf_storeStockAirportsPath(std::string path) {
    std::lock_guard lock(stockAirportsMutex);
    stockAirportsPath = std::move(path);
}

void gf_forgetStockAirportsPath() {
    std::lock_guard lock(stockAirportsMutex);
    stockAirportsPath.clear();
}

} // namespace kiv
