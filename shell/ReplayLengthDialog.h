#pragma once

#include <QDialog>

class QLabel;
class QSpinBox;

// Replay Length... (File menu): how many seconds of input Save Last keeps, with the memory they
// take at the source's rate and channels shown beside the choice as it changes. UI thread only.
class ReplayLengthDialog : public QDialog {
    Q_OBJECT
public:
    ReplayLengthDialog(int seconds, int rate, int channels, QWidget* parent = nullptr);

    int Seconds() const;

    QSpinBox* SecondsBox() const { return _pSeconds; }
    QLabel* MemoryLabel() const { return _pMemory; }

private:
    void ShowMemory();

    int _iRate;
    int _nChannels;
    QSpinBox* _pSeconds; // child widgets
    QLabel* _pMemory;
};
