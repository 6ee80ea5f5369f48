#pragma once
// The start-up's detection of the Prepar3D installation, while no install path is stored.

namespace kiv {

// Fills ALL_INSTALL_PATH and SIM_INSTALL_PATH from the registry, or raises
// UserErrorException 151 or 153.
void lf_detectP3dInstallPath();

// Stores the stock airports path (SIM_INSTALL_PATH joined with "Scenery") and tells the
// user when it does not exist; the airport scan deals with a missing path itself.
void lf_setStockAirportsPath();

} // namespace kiv
