#pragma once

// A ribbon check box. Its mark shows what the last command-update reported (SetRibbonChecked),
// not its own idea: a click leaves the mark alone and only emits clicked(), which the ribbon turns
// into the command; the next update then shows the outcome. It paints itself in the ribbon's
// colours, whatever the application palette: an empty box outlined in the text colour, a check
// mark in it when checked. Takes the focus by Tab only (Space uses it). UI thread only.

#include "platform/ribbon/RibbonElement.h"

#include <QCheckBox>

#include <memory>

struct RibbonShared;

class RibbonCheckBoxWidget : public QCheckBox, public RibbonButton {
public:
    RibbonCheckBoxWidget(int id, std::shared_ptr<RibbonShared> context, QWidget* parent = nullptr);

    QString GetText() const override { return _strText; }
    void SetText(const QString& text) override;
    int GetSmallImageIndex() const override { return -1; }
    int GetLargeImageIndex() const override { return -1; }
    void SetImageIndex(int, int) override {}

    void SetRibbonChecked(bool checked) { setChecked(checked); }
    // Where the box is drawn, in the widget's coordinates.
    QRect BoxRect() const;

protected:
    void nextCheckState() override {}
    void paintEvent(QPaintEvent* event) override;

private:
    std::shared_ptr<RibbonShared> _pContext;
    QString _strText;
};
