/*
 * Drives the detection of the installed P3D version from a registry written as text to what the
 * user sees and what is saved. The fixture opens the main window, a test writes registry.ini, and
 * detectionError runs lf_detectP3dInstallPath and turns its user error into a string. The outcome
 * is then read from the parameters in memory, the install-path box, the parameters file, the log
 * and the status text. The last tests cover the major version and the stock airports path, both
 * derived from the install path.
 */
#include "app/install_detection.hpp"
#include "core/exceptions.hpp"
#include "core/parameters/parameter_table.hpp"
#include "core/sim_install.hpp"
#include "platform/registry.hpp"
#include "platform/window/testing.hpp"
#include "support/program_sandbox.hpp"
#include "shared/main_window.hpp"
#include "shared/status_line.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kiv {
namespace {

namespace p = platform;
using test::parameterValue;
using test::ProgramSandbox;

const std::string v5Section = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v5]\r\n";
const std::string v6Section = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Lockheed Martin\\Prepar3D v6]\r\n";
const std::string v5Path = "C:\\Program Files\\Lockheed Martin\\Prepar3D v5\\";
const std::string v6Path = "D:\\Sims\\Prepar3D v6\\";
// The two entries differ in form on purpose: this one has quotes and doubled backslashes, v6Entry
// has neither. Both must give the plain path with its final backslash.
const std::string v5Entry =
    v5Section + "\"SetupPath\"=\"C:\\\\Program Files\\\\Lockheed Martin\\\\Prepar3D v5\\\\\"\r\n";
const std::string v6Entry = v6Section + "SetupPath=D:\\Sims\\Prepar3D v6\\\r\n";

bool contains(const std::vector<std::string>& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The detection on a machine with the given registry; the main window is open, so the
// install-path box shows what the detection puts into it.
class SimInstall : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops registry content read earlier, so that the file a test writes is the one that
        // counts.
        p::resetRegistry();
        window = test::openMainWindow();
        // A fatal failure in SetUp skips the test body, so no test works with a null window.
        ASSERT_NE(window, nullptr);
        // A marker text: afterwards an empty box means the detection cleared it, and "typed
        // before" means it was not touched.
        p::SetWindowText(p::GetDlgItem(window, ALL_INSTALL_PATH.controlId), "typed before");
    }
    void TearDown() override {
        p::resetWindowSystem();
        p::resetRegistry();
    }

    void writeRegistry(const std::string& content) const {
        // Truncating makes each call replace the whole registry, so a test that wants both
        // versions must pass both entries together. Binary mode keeps the CR LF line ends as
        // written.
        std::ofstream out(box.machine() / "registry.ini", std::ios::binary | std::ios::trunc);
        out << "Windows Registry Editor Version 5.00\r\n\r\n" << content;
    }

    std::string installBox() const {
        return p::GetWindowText(p::GetDlgItem(window, ALL_INSTALL_PATH.controlId));
    }

    // The message of the user error that the detection raises; empty when it raises none.
    static std::string detectionError() {
        // Only the user error is caught. Any other exception reaches the test framework and fails
        // the test.
        try {
            lf_detectP3dInstallPath();
        } catch (const UserErrorException& e) {
            return e.what();
        }
        return {};
    }

    // Built before SetUp runs and destroyed after TearDown, so the sandbox outlives the window
    // that is opened in it.
    ProgramSandbox box;
    p::HWND window = nullptr;
};

TEST_F(SimInstall, OnlyVersion5FillsAndSavesItsSetupPath) {
    writeRegistry(v5Entry);
    EXPECT_EQ(detectionError(), "");
    EXPECT_TRUE(contains(box.logLines(), "P3Dv5detected"));
    EXPECT_EQ(ALL_INSTALL_PATH.currentValue(), v5Path);
    EXPECT_EQ(installBox(), v5Path);
    EXPECT_EQ(SIM_INSTALL_PATH.currentValue(), v5Path);
    // Reads the parameters file again, which proves the path was saved and not just set in memory.
    EXPECT_EQ(parameterValue(box.readParameters(), "SIM_INSTALL_PATH"), v5Path);
    EXPECT_EQ(gf_getP3dMajorVersion(), "5");
}

TEST_F(SimInstall, OnlyVersion6FillsAndSavesItsSetupPath) {
    writeRegistry(v6Entry);
    EXPECT_EQ(detectionError(), "");
    EXPECT_TRUE(contains(box.logLines(), "P3Dv6detected"));
    EXPECT_EQ(installBox(), v6Path);
    EXPECT_EQ(parameterValue(box.readParameters(), "SIM_INSTALL_PATH"), v6Path);
    EXPECT_EQ(gf_getP3dMajorVersion(), "6");
}

TEST_F(SimInstall, BothVersionsStopTheStartWithError153) {
    writeRegistry(v5Entry + v6Entry);
    EXPECT_EQ(detectionError(), "153: More than one P3D version detected, type full Install Path to wanted "
                                "version above and press Enter");
    // With two candidates neither is chosen: the path stays empty and no parameters file is
    // written.
    EXPECT_EQ(SIM_INSTALL_PATH.currentValue(), "");
    EXPECT_FALSE(box.parametersExist());
}

TEST_F(SimInstall, NoVersionWithoutOwnFoldersEmptiesTheBoxAndStopsWithError151) {
    // No registry was written here, so neither version is found.
    EXPECT_EQ(detectionError(),
              "151: No P3D install path detected, type full Install Path above, and press Enter");
    EXPECT_EQ(installBox(), "");
    EXPECT_EQ(ALL_INSTALL_PATH.currentValue(), "");
    // The status text is shared state guarded by this mutex, so it is read under the lock.
    std::lock_guard lock(mainWindow.statusMutex);
    EXPECT_EQ(mainWindow.infoText, "P3D not detected?");
}

TEST_F(SimInstall, NoVersionWithOwnFoldersGoesOnWithAnEmptyInstallPath) {
    // One airport folder of the user's own is enough to turn the missing simulator from an error
    // into a log line.
    afolders[4].setCurrent("E:\\My Airports");
    EXPECT_EQ(detectionError(), "");
    EXPECT_TRUE(contains(box.logLines(), "P3D not detected?"));
    EXPECT_EQ(SIM_INSTALL_PATH.currentValue(), "");
    // Unlike the case with error 151, the box keeps what the user typed.
    EXPECT_EQ(installBox(), "typed before");
    EXPECT_FALSE(box.parametersExist());
}

TEST_F(SimInstall, AVersionWithoutSetupPathStopsWithError151) {
    // The version's key exists but holds no SetupPath. The version therefore counts as detected
    // and is logged, yet the empty path still leads to error 151.
    writeRegistry(v6Section + "\"Other\"=\"x\"\r\n");
    EXPECT_EQ(detectionError(),
              "151: No P3D install path detected, type full Install Path above, and press Enter");
    EXPECT_TRUE(contains(box.logLines(), "P3Dv6detected"));
    EXPECT_EQ(installBox(), "");
    EXPECT_FALSE(box.parametersExist());
}

TEST_F(SimInstall, TheRegistryIsAskedOncePerProcess) {
    writeRegistry(v5Entry);
    EXPECT_EQ(detectionError(), "");
    writeRegistry(v5Entry + v6Entry);
    // Writing the file is not enough: the content already read has to be dropped before a direct
    // question sees version 6.
    p::resetRegistry();
    EXPECT_TRUE(gf_isP3dInstalled(6)) << "a direct question sees the new registry";
    // A fresh look would find both versions and raise error 153, so the empty result proves that
    // the first answers are reused. Those answers must not carry over into tests that expect
    // others.
    EXPECT_EQ(detectionError(), "") << "the detection keeps the first answers";
}

TEST_F(SimInstall, RegistryQuestionsAnswerPerVersion) {
    writeRegistry(v6Entry);
    EXPECT_FALSE(gf_isP3dInstalled(5));
    EXPECT_TRUE(gf_isP3dInstalled(6));
    // A version that is not installed gives an empty path, not an error.
    EXPECT_EQ(gf_getP3dSetupPath(5), "");
    EXPECT_EQ(gf_getP3dSetupPath(6), v6Path);
}

TEST_F(SimInstall, MajorVersionComesFromTheInstallPathElseFromP3dVersion) {
    // The path is searched without regard to case, for "v5" before "v6" wherever they stand:
    // "D:\v6 first\then V5" gives 5 even with P3D_VERSION 6. P3D_VERSION decides only when the
    // path names neither.
    const struct {
        const char* path;
        int p3dVersion;
        const char* major;
    } cases[] = {
        {"C:\\Prepar3D v5\\", 6, "5"},         {"C:\\PREPAR3D V6\\", 5, "6"},
        {"D:\\P3D\\addons v5 and v6", 6, "5"}, {"D:\\v6 first\\then V5", 6, "5"},
        {"D:\\Sims\\P3D\\", 6, "6"},           {"", 5, "5"},
    };
    for (const auto& c : cases) {
        SIM_INSTALL_PATH.setCurrent(c.path);
        P3D_VERSION.current = c.p3dVersion;
        EXPECT_EQ(gf_getP3dMajorVersion(), c.major) << c.path;
    }
}

// The stock airports path is the install path's "Scenery"; only a missing one is shown.
TEST_F(SimInstall, AMissingStockAirportsPathIsShown) {
    SIM_INSTALL_PATH.setCurrent("C:\\Sims\\P3D\\");
    const std::string missing = "Stock airports path does not exist: C:\\Sims\\P3D\\Scenery";
    lf_setStockAirportsPath();
    EXPECT_EQ(gf_stockAirportsPath(), "C:\\Sims\\P3D\\Scenery");
    EXPECT_TRUE(contains(box.logLines(), missing));
    {
        std::lock_guard lock(mainWindow.statusMutex);
        EXPECT_EQ(mainWindow.infoText, missing);
    }
    // The folder is made as "scenery" while the path says "Scenery", so the lookup has to ignore
    // case. Drive C: is the folder drives/C of the sandbox machine.
    std::filesystem::create_directories(box.machine() / "drives" / "C" / "Sims" / "P3D" / "scenery");
    // Now without the final backslash; the resulting path must be the same as before.
    SIM_INSTALL_PATH.setCurrent("C:\\Sims\\P3D");
    // Empties the status text, so that any text found at the end can only come from the second
    // call.
    gf_clearStatus();
    lf_setStockAirportsPath();
    EXPECT_EQ(gf_stockAirportsPath(), "C:\\Sims\\P3D\\Scenery");
    const std::vector<std::string> lines = box.logLines();
    // The one line stems from the first call; the second finds the folder and adds none.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), missing), 1);
    std::lock_guard lock(mainWindow.statusMutex);
    EXPECT_EQ(mainWindow.infoText, "");
}

} // namespace
} // namespace kiv
