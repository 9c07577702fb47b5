#pragma once

#include <QList>
#include <QVariant>

// The system's active recording endpoints, listed by their friendly-name property, in the
// system's order (the same order in which the backend's WaveIn layer numbers its devices).
//
// Threads: UI thread only.
class AudioEndpoints {
public:
    enum class Result {
        Ok,
        NoEnumerator, // the sound system cannot be asked at all
        NoCollection, // it was asked but gave no list
    };

    virtual ~AudioEndpoints() = default;

    // Fills *pNames with one friendly-name property per endpoint: a QString normally, a value of
    // another type when the property is not text, a null (invalid) QVariant when it could not be
    // read. On a result other than Ok, *pNames is left empty.
    virtual Result List(QList<QVariant>* pNames) = 0;
};
