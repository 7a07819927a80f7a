// Shows and unlocks the host's hidden or locked layers for the length of an export or import step.
#pragma once

#include "foundation/CXPagedArray.h"

#include <cstdint>

// Shows and unlocks every hidden or locked host layer while it lives; gives the layers their states back at
// its end when restore is set (an import leaves them shown, so that what it placed on them can be seen).
class CXLayerStateKeeper {
public:
    explicit CXLayerStateKeeper(bool restore);
    ~CXLayerStateKeeper();
    CXLayerStateKeeper(const CXLayerStateKeeper&) = delete;
    CXLayerStateKeeper& operator=(const CXLayerStateKeeper&) = delete;
    int32_t ChangedCount() const { return changed_.GetCount(); }
    // Whether the user sees the layer: the host shows it, and no keeper living now has shown it for its step.
    static bool IsShownToTheUser(int32_t layer);

private:
    struct LayerState {
        int16_t layer = 0;
        uint8_t hidden = 0;
        uint8_t locked = 0;
    };
    static_assert(sizeof(LayerState) == 4, "a layer state is four bytes");
    CXPagedArray<LayerState> changed_;
    bool restore_;
};
