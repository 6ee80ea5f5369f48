// Skyvane: live air traffic for Prepar3D v5/v6.

#include "core/log.hpp"

int main() {
    try {
        kiv::gf_openLogFile();
    } catch (...) {
        // No window and no log exist yet: nothing can be shown.
        return 1;
    }
    kiv::gf_closeLogFile();
    return 0;
}
