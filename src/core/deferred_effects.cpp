/*
 * Sends a step into a list or runs it at once, depending on a per-thread pointer that recorders
 * set and restore.
 */
#include "core/deferred_effects.hpp"

#include <utility>

namespace kiv {

namespace {

thread_local DeferredEffects* recording = nullptr;

} // namespace

void DeferredEffects::apply() {
    // The list is emptied before the first effect runs, so an effect may add new ones safely.
    for (const std::function<void()>& effect : std::exchange(effects_, {})) effect();
}

EffectRecorder::EffectRecorder(DeferredEffects& effects) : previous_(std::exchange(recording, &effects)) {}

EffectRecorder::~EffectRecorder() { recording = previous_; }

DeferredEffects* gf_recordedEffects() { return recording; }

void gf_onMainLoop(std::function<void()> step) {
    if (recording)
        recording->add(std::move(step));
    else
        step();
}

} // namespace kiv
