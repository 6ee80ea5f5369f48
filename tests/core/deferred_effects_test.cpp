#include "core/deferred_effects.hpp"

#include "core/log.hpp"
#include "support/program_sandbox.hpp"

#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace kiv {
namespace {

// Lines logged and steps handed over on a recording thread wait for the main loop, which
// carries them out in the order they came; on a thread without a recorder they happen at once.
TEST(DeferredEffectsTest, WorkOffTheLoopLeavesItsLinesAndStepsInOrderForTheLoop) {
    test::ProgramSandbox box;
    DeferredEffects effects;
    std::vector<std::string> steps;
    std::thread worker([&] {
        gf_log("before recording");
        EffectRecorder record(effects);
        gf_log("first");
        gf_onMainLoop([&steps] { steps.push_back("step"); });
        gf_logIndented("detail");
        gf_logMarked("problem");
    });
    worker.join();
    gf_onMainLoop([&steps] { steps.push_back("at once"); });
    std::vector<std::string> lines = box.logLines();
    EXPECT_EQ(lines.back(), "before recording");
    EXPECT_EQ(steps, std::vector<std::string>{"at once"});

    gf_log("main loop");
    effects.apply();
    lines = box.logLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()),
              (std::vector<std::string>{"main loop", "first", "          detail", "===> problem"}));
    EXPECT_EQ(steps, (std::vector<std::string>{"at once", "step"}));
    effects.apply(); // once only
    EXPECT_EQ(box.logLines().size(), lines.size());
}

} // namespace
} // namespace kiv
