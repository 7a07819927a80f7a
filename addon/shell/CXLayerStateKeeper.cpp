// Shows and unlocks the host's hidden or locked layers for the length of an export or import step.
#include "shell/CXLayerStateKeeper.h"

#include "shell/EnvironmentServices.h"

#include <algorithm>
#include <vector>

namespace {

// The keepers living now, oldest first: what they show is hidden for the user.
std::vector<const CXLayerStateKeeper*>& LiveKeepers() {
    static std::vector<const CXLayerStateKeeper*> keepers;
    return keepers;
}

} // namespace

CXLayerStateKeeper::CXLayerStateKeeper(bool restore) : restore_(restore) {
    const int32_t count = GetLayerCount();
    for (int32_t layer = 1; layer <= count; ++layer) {
        bool hidden = false, locked = false;
        if (!GetLayerFlags(layer, &hidden, &locked) || (!hidden && !locked))
            continue;
        if (SetLayerFlags(layer, false, false))
            changed_.Push(LayerState{int16_t(layer), uint8_t(hidden), uint8_t(locked)});
    }
    LiveKeepers().push_back(this);
}

CXLayerStateKeeper::~CXLayerStateKeeper() {
    std::vector<const CXLayerStateKeeper*>& live = LiveKeepers();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    if (restore_)
        for (int32_t k = 0; k < changed_.GetCount(); ++k) {
            const LayerState& state = changed_.At(k);
            SetLayerFlags(state.layer, state.hidden != 0, state.locked != 0);
        }
    changed_.Clear();
}

bool CXLayerStateKeeper::IsShownToTheUser(int32_t layer) {
    if (!IsLayerShown(layer))
        return false;
    for (const CXLayerStateKeeper* keeper : LiveKeepers())
        for (int32_t k = 0; k < keeper->changed_.GetCount(); ++k)
            if (keeper->changed_.At(k).layer == layer && keeper->changed_.At(k).hidden)
                return false;
    return true;
}
