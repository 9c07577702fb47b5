/*
 * Hands the base a renderer built on the base's own drawing surface.
 */
#include "display/ViewOScopeCtrlBands.h"

ViewOScopeCtrlBands::ViewOScopeCtrlBands(RibbonBar* pRibbon, QWidget* parent)
    : ViewOScopeCtrl(pRibbon, parent), _renderer(_surface) {
    Attach(_renderer);
}

ViewOScopeCtrlBands::~ViewOScopeCtrlBands() = default;
