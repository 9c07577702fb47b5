#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QSlider;
class QToolButton;

// The transport of an audio file being analysed, under the displays: Play/Pause, a position
// slider with the time ("1:05.3 / 4:10.0"), Loop, Play to Output (off until ticked). The main frame
// shows it only while a file is the source and tells it where the file is (ShowPosition); the
// user's actions come back as signals. Clicking the slider's groove jumps to the point clicked;
// dragging seeks as it goes.
//
// Threads: UI thread only.
class FileTransport : public QWidget {
    Q_OBJECT
public:
    explicit FileTransport(QWidget* parent = nullptr);

    // The file's position and length in seconds (length negative: not known, the slider is then
    // off), and whether it plays. The slider stays where the user holds it.
    void ShowPosition(double seconds, double length, bool playing);
    void SetLoop(bool loop);

    // "m:ss.s": 65.25 s is "1:05.3"; minutes go on past 59.
    static QString TimeText(double seconds);

    QToolButton* PlayButton() const { return _pPlay; }
    QSlider* Slider() const { return _pSlider; }
    QLabel* TimeLabel() const { return _pTime; }
    QCheckBox* LoopBox() const { return _pLoop; }
    QCheckBox* PlayToOutputBox() const { return _pPlayToOutput; }

signals:
    void PlayPauseClicked();
    void SeekRequested(double seconds);
    void LoopToggled(bool loop);
    void PlayToOutputToggled(bool play);

private:
    void ShowTime(double seconds);

    QToolButton* _pPlay = nullptr;
    QSlider* _pSlider = nullptr;
    QLabel* _pTime = nullptr;
    QCheckBox* _pLoop = nullptr;
    QCheckBox* _pPlayToOutput = nullptr;
    double _length = -1.0;
    bool _bSetting = false; // the slider is moved by ShowPosition, not by the user
};
