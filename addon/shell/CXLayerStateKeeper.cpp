// Shows and unlocks the host's hidden or locked layers for the length of an export or import step.
#include "shell/CXLayerStateKeeper.h"

#include "shell/EnvironmentServices.h"

CXLayerStateKeeper::CXLayerStateKeeper(bool restore) : restore_(restore) {
    const int32_t count = GetLayerCount();
    for (int32_t layer = 1; layer <= count; ++layer) {
        bool hidden = false, locked = false;
        if (!GetLayerFlags(layer, &hidden, &locked) || (!hidden && !locked))
            continue;
        if (SetLayerFlags(layer, false, false))
            changed_.Push(LayerState{int16_t(layer), uint8_t(hidden), uint8_t(locked)});
    }
}

CXLayerStateKeeper::~CXLayerStateKeeper() {
    if (restore_)
        for (int32_t k = 0; k < changed_.GetCount(); ++k) {
            const LayerState& state = changed_.At(k);
            SetLayerFlags(state.layer, state.hidden != 0, state.locked != 0);
        }
    changed_.Clear();
}
