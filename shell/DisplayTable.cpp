#include "shell/DisplayTable.h"

#include "display/ViewScopeFrame.h"
#include "display/ViewScopeFrameSinewave.h"
#include "display/ViewScopeFrameWater.h"

namespace {

template <class Frame> ViewScopeFrame* Make(RibbonBar* pRibbon) {
    return new Frame(pRibbon);
}

const DisplayRow kDisplays[] = {
    {"Orvane", &Make<ViewScopeFrame>},
    {"SineWave", &Make<ViewScopeFrameSinewave>},
    {"WaterFall", &Make<ViewScopeFrameWater>},
};

} // namespace

std::span<const DisplayRow> DisplayTable() {
    return kDisplays;
}
