#pragma once
// Work moved off the main loop (reading a large airport file) must not write the log, the
// window or the running settings itself: the main loop does that when it takes the work's
// result, in the order the work met them, so the log reads as if the work had run on the
// loop. While an EffectRecorder is alive on a thread, the log lines written on that thread
// and the steps handed to gf_onMainLoop are kept in its DeferredEffects; without one,
// gf_onMainLoop runs the step at once.
//
//   DeferredEffects effects;                    // worker
//   { EffectRecorder record(effects); read(); }
//   effects.apply();                            // main loop, when it takes the result

#include <functional>
#include <vector>

namespace kiv {

class DeferredEffects {
public:
    void add(std::function<void()> effect) { effects_.push_back(std::move(effect)); }
    // Carries the effects out in their order, once.
    void apply();

private:
    std::vector<std::function<void()>> effects_;
};

class EffectRecorder {
public:
    explicit EffectRecorder(DeferredEffects& effects);
    ~EffectRecorder();
    EffectRecorder(const EffectRecorder&) = delete;
    EffectRecorder& operator=(const EffectRecorder&) = delete;

private:
    DeferredEffects* previous_;
};

// The effects being recorded on this thread; none outside an EffectRecorder.
DeferredEffects* gf_recordedEffects();

// Runs `step` now, or keeps it for the main loop while an EffectRecorder is alive here.
void gf_onMainLoop(std::function<void()> step);

} // namespace kiv
