#include "airfields/airportfiles/offline_learning.hpp"

#include "platform/files.hpp"
#include "support/program_sandbox.hpp"
#include "support/program_window.hpp"
#include "support/standin_server.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(OfflineLearning, TheStockFileNeedsAQualityFactorAndEnoughWeeks) {
    test::ProgramSandbox box;
    // Works inside the sandbox folder, so it is declared after the sandbox and destroyed before
    // it.
    const test::ServedDownloads downloads(box.root());
    struct Case {
        const char* parameters;  // nullptr: no stock file; "broken": not XML
        bool suitable;
    };
    // One of the two quality factors must be 0 or more. WEEK may be missing or -1, but otherwise
    // has to reach 18: 17 fails, and so does a value that is no number.
    const Case cases[] = {
        {R"(<parameter name="Qf_real" value="0" />)", true},
        {R"(<parameter name="Qf_real" value="-1" /><parameter name="Qf_soft" value="12" />)", true},
        {R"(<parameter name="Qf_soft" value="12" /><parameter name="WEEK" value="18" />)", true},
        {R"(<parameter name="Qf_soft" value="12" /><parameter name="WEEK" value="17" />)", false},
        {R"(<parameter name="Qf_soft" value="12" /><parameter name="WEEK" value="many" />)", false},
        {R"(<parameter name="Qf_soft" value="12" /><parameter name="WEEK" value="-1" />)", true},
        {R"(<parameter name="Qf_real" value="-1" /><parameter name="WEEK" value="30" />)", false},
        {R"(<parameter name="airport_name" value="Nowhere" />)", false},
        {"broken", false},
        {nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameters ? c.parameters : "no file");
        // The null check has to come first, because building a string_view from a null pointer is
        // undefined.
        if (!c.parameters)
            downloads.withdraw("P3D/archive/stock/EDXY.xml");
        else if (std::string_view(c.parameters) == "broken")
            downloads.serve("P3D/archive/stock/EDXY.xml", "<parameters><parameter");
        else
            downloads.serve("P3D/archive/stock/EDXY.xml",
                            std::string("<meta />\n<parameters>") + c.parameters + "</parameters>\n<parkpositions />");
        // Set after the file is served and just before the call, so that lines from earlier cases
        // are not compared.
        box.markLog();
        EXPECT_EQ(lf_isSuitableForOfflineLearning("EDXY"), c.suitable);
        // Only a file that could not be fetched or read is logged (a missing one with the
        // transfer's reason); the fetched copy never stays.
        std::vector<std::string> expected;
        if (!c.parameters)
            expected.push_back(fmt::format("===> transfer of {}P3D/archive/stock/EDXY.xml failed: The requested URL "
                                           "returned error: 404",
                                           downloads.downloadBaseUrl()));
        if (!c.parameters || std::string_view(c.parameters) == "broken")
            expected.push_back("===> EDXY Not suitable for offline learning");
        EXPECT_EQ(box.logLinesSinceMark(), expected);
        EXPECT_FALSE(platform::exists("EDXY.xml"));
    }
}

} // namespace
} // namespace kiv
