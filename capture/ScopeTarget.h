#pragma once

class SpectrumTransform;

// What the analysis worker hands each result to: the scope child frame of the active tab.
class ScopeTarget {
public:
    virtual ~ScopeTarget() = default;

    // Called on the analysis worker thread, synchronously, once per analysed block. The transform
    // and the samples it points to are valid only until the call returns.
    virtual void UpdateScope(SpectrumTransform* pTransform) = 0;
};
