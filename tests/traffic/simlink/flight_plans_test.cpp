#include "traffic/simlink/flight_plans.hpp"

#include "core/log.hpp"
#include "core/program_folders.hpp"
#include "platform/files.hpp"
#include "platform/path.hpp"
#include "support/program_window.hpp"
#include "support/sandbox.hpp"
#include "support/unreadable_folder.hpp"

#include <gtest/gtest.h>

namespace kiv {
namespace {

constexpr const char* planFolder = "C:\\Users\\pilot\\AppData\\Roaming\\SKVN_P3D\\orig_dest";

class FlightPlanFolderTest : public ::testing::Test {
protected:
    FlightPlanFolderTest() { gf_openLogFile(); }
    ~FlightPlanFolderTest() override { gf_closeLogFile(); }

    test::Sandbox box_;
};

TEST_F(FlightPlanFolderTest, IsMadeAtTheStartAndRemovedWithItsFiles) {
    EXPECT_EQ(gf_flightPlanFolder(), "");
    EXPECT_TRUE(gf_removeFlightPlanFolder()); // never made: nothing to remove

    ASSERT_TRUE(gf_createFlightPlanFolder()); // the data folder is made too
    EXPECT_EQ(gf_flightPlanFolder(), planFolder);
    EXPECT_TRUE(platform::isDirectory(planFolder));
    box_.writeFile(platform::joinPath(planFolder, gf_flightPlanFileName(7823)), "plan");
    EXPECT_TRUE(gf_createFlightPlanFolder()); // both exist: nothing changes
    EXPECT_TRUE(platform::exists(platform::joinPath(planFolder, "7823.pln")));

    EXPECT_TRUE(gf_removeFlightPlanFolder());
    EXPECT_FALSE(platform::exists(planFolder));
    EXPECT_TRUE(platform::isDirectory(gf_dataFolder()));
    EXPECT_TRUE(gf_removeFlightPlanFolder());
}

TEST_F(FlightPlanFolderTest, AFileInTheWayIsNoFolder) {
    platform::createDirectories(gf_dataFolder());
    box_.writeFile(planFolder, "not a folder");
    EXPECT_FALSE(gf_createFlightPlanFolder());
}

// A folder that cannot be emptied is logged and survived; the folder is then still there.
TEST_F(FlightPlanFolderTest, AFolderThatCannotBeRemovedIsLogged) {
    ASSERT_TRUE(gf_createFlightPlanFolder());
    box_.writeFile(platform::joinPath(planFolder, gf_flightPlanFileName(7823)), "plan");
    {
        const test::UnreadableFolder locked(platform::nativePath(planFolder));
        if (!locked.locked()) GTEST_SKIP() << "the folder stays readable here";
        EXPECT_FALSE(gf_removeFlightPlanFolder());
    }
    const std::string log = test::logText();
    EXPECT_NE(log.find("\ngf_removeFlightPlanFolder: "), std::string::npos) << log;
    EXPECT_TRUE(platform::exists(platform::joinPath(planFolder, "7823.pln")));
    EXPECT_TRUE(gf_removeFlightPlanFolder());
}

// A data folder that is a file: the folder cannot be made, and the start-up learns why.
TEST_F(FlightPlanFolderTest, AFolderThatCannotBeMadeRaises) {
    box_.writeFile(gf_dataFolder(), "not a folder");
    try {
        gf_createFlightPlanFolder();
        ADD_FAILURE() << "no error raised";
    } catch (const platform::FileSystemError& e) {
        EXPECT_NE(std::string(e.what()).find(planFolder), std::string::npos) << e.what();
    }
}

TEST(FlightPlanFileName, IsTheObjectIdInDecimal) {
    EXPECT_EQ(gf_flightPlanFileName(7823), "7823.pln");
    EXPECT_EQ(gf_flightPlanFileName(4294967295u), "4294967295.pln");
}

} // namespace
} // namespace kiv
