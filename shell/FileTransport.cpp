/*
 * Builds the row of file controls and turns the user's actions on them into signals. State flows
 * in through ShowPosition, which moves the slider and rewrites the time; actions flow out through
 * the button, the boxes and the slider's valueChanged. Both directions meet in the slider, so a
 * flag marks the moves made by ShowPosition and keeps them from going out as seeks.
 */
#include "shell/FileTransport.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProxyStyle>
#include <QSlider>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace {

// The slider counts milliseconds.
constexpr double kSteps = 1000.0;

// A click on the groove puts the handle there at once instead of stepping a page towards it.
class JumpingSliderStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

FileTransport::FileTransport(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FileTransport"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(6, 2, 6, 2);
    _pPlay = new QToolButton(this);
    _pPlay->setObjectName(QStringLiteral("PlayPause"));
    _pPlay->setText(QStringLiteral("Play"));
    _pPlay->setToolTip(QStringLiteral("Play or pause the file (Space)"));
    _pSlider = new QSlider(Qt::Horizontal, this);
    _pSlider->setObjectName(QStringLiteral("Position"));
    auto* style = new JumpingSliderStyle();
    // QWidget::setStyle does not take ownership, so the slider is made the style's parent and
    // deletes it.
    style->setParent(_pSlider);
    _pSlider->setStyle(style);
    _pSlider->setSingleStep(1000);
    _pSlider->setPageStep(10000);
    _pSlider->setToolTip(QStringLiteral("Position in the file: click or drag to go there; "
                                        "\u2190/\u2192 1 s, Shift+\u2190/\u2192 10 s"));
    _pTime = new QLabel(this);
    _pTime->setObjectName(QStringLiteral("Time"));
    _pLoop = new QCheckBox(QStringLiteral("Loop"), this);
    _pLoop->setObjectName(QStringLiteral("Loop"));
    _pLoop->setToolTip(QStringLiteral("Start the file again at its end"));
    layout->addWidget(_pPlay);
    layout->addWidget(_pSlider, 1);
    layout->addWidget(_pTime);
    _pPlayToOutput = new QCheckBox(QStringLiteral("Play to Output"), this);
    _pPlayToOutput->setObjectName(QStringLiteral("PlayToOutput"));
    _pPlayToOutput->setToolTip(
        QStringLiteral("Hear the file on the default output while it is analysed, in step"));
    layout->addWidget(_pLoop);
    layout->addWidget(_pPlayToOutput);

    connect(_pPlay, &QToolButton::clicked, this, &FileTransport::PlayPauseClicked);
    connect(_pLoop, &QCheckBox::toggled, this, &FileTransport::LoopToggled);
    connect(_pPlayToOutput, &QCheckBox::toggled, this, &FileTransport::PlayToOutputToggled);
    connect(_pSlider, &QSlider::valueChanged, this, [this](int value) {
        // Without this return each position update would come back as a seek to where the file
        // already is.
        if (_bSetting)
            return;
        ShowTime(value / kSteps);
        emit SeekRequested(value / kSteps);
    });
}

void FileTransport::ShowPosition(double seconds, double length, bool playing) {
    _pPlay->setText(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    _length = length;
    // An unknown (negative) or zero length turns the slider off; the range below then shrinks to
    // 0..0, while the time is still shown.
    _pSlider->setEnabled(length > 0);
    if (_pSlider->isSliderDown())
        return; // the user holds it: the time shows where it is held
    _bSetting = true;
    // The range goes first because setValue clamps to it: 250 s gives 0..250000.
    _pSlider->setRange(0, length > 0 ? int(std::lround(length * kSteps)) : 0);
    _pSlider->setValue(int(std::lround(seconds * kSteps)));
    _bSetting = false;
    ShowTime(seconds);
}

void FileTransport::SetLoop(bool loop) {
    // QCheckBox emits toggled only on a change, so LoopToggled follows only when the box really
    // flips.
    _pLoop->setChecked(loop);
}

void FileTransport::ShowTime(double seconds) {
    _pTime->setText(_length >= 0 ? TimeText(seconds) + QStringLiteral(" / ") + TimeText(_length)
                                 : TimeText(seconds));
}

QString FileTransport::TimeText(double seconds) {
    // Rounding to tenths before splitting carries over correctly: 59.97 s becomes 600 tenths and
    // reads "1:00.0", not "0:60.0". Negative times read as 0.
    const int64_t tenths = std::llround(std::max(seconds, 0.0) * 10.0);
    const int64_t minutes = tenths / 600;
    const int64_t rest = tenths % 600;
    return QStringLiteral("%1:%2.%3")
        .arg(minutes)
        .arg(rest / 10, 2, 10, QChar(u'0'))
        .arg(rest % 10);
}
