#pragma once
// The Prepar3D installation: which versions the registry knows (read once per process)
// and where the simulator is installed. The folder is kept in SIM_INSTALL_PATH; while
// that is empty the start-up takes it from the registry.

#include <string>

namespace kiv {

// Whether the registry keys of Prepar3D v5 and v6 exist; read at the first use.
bool p3dV5Installed();
bool p3dV6Installed();

bool gf_isP3dInstalled(int version);
// The SetupPath of the version's registry key; empty when there is none.
std::string gf_getP3dSetupPath(int version);


// "5" or "6": from SIM_INSTALL_PATH when it names the version, else P3D_VERSION.
std::string gf_getP3dMajorVersion();

// The simulator's stock airport scenery: SIM_INSTALL_PATH joined with "Scenery". Stored by
// the start-up before any scan (lf_setStockAirportsPath); empty before and after a
// restart's reset (gf_forgetStockAirportsPath).
std::string gf_stockAirportsPath();
void gf_storeStockAirportsPath(std::string path);
void gf_forgetStockAirportsPath();

} // namespace kiv
