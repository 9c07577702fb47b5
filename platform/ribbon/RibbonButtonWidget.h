#pragma once

// A ribbon push button: large (image above text), small (image left of text), image-only in the
// tab row and the quick access toolbar, or an application-menu entry (large image left of text).
// It paints itself in the ribbon's colours. A button may have twins, the copies of it elsewhere
// on the ribbon (the quick access toolbar's): SetText and SetImageIndex on any of them change all,
// so the copies always show the same. It sends no command itself; the ribbon connects clicked().
// UI thread only.

#include "platform/ribbon/Ribbon.h"

#include <QList>
#include <QToolButton>

#include <memory>

struct RibbonShared;

class RibbonButtonWidget : public QToolButton, public RibbonButton {
public:
    enum class Shape { Large, Small, ImageOnly, MenuEntry, MenuBottom };

    // smallStrip and largeStrip name the image strips the indexes refer to. context is shared.
    RibbonButtonWidget(int id, Shape shape, const QString& smallStrip, const QString& largeStrip,
                       std::shared_ptr<RibbonShared> context, QWidget* parent = nullptr);

    QString GetText() const override { return _strText; }
    void SetText(const QString& text) override;
    int GetSmallImageIndex() const override { return _iSmallImage; }
    int GetLargeImageIndex() const override { return _iLargeImage; }
    void SetImageIndex(int small, int large) override;

    Shape GetShape() const { return _shape; }
    // Marks this button and twin as copies of one another (both ways).
    static void MakeTwins(RibbonButtonWidget* a, RibbonButtonWidget* b);
    // The checked state a command-update reported; drawn as pressed.
    void SetRibbonChecked(bool checked);
    bool IsRibbonChecked() const { return _bChecked; }
    // A button in the tab row draws its text in the tab row's colour.
    void SetOnTabRow(bool onTabRow) { _bOnTabRow = onTabRow; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void Apply(const QString& text, int small, int large);
    QIcon CurrentIcon() const;
    bool UsesLargeImage() const;

    Shape _shape;
    QString _strSmallStrip;
    QString _strLargeStrip;
    std::shared_ptr<RibbonShared> _pContext;
    QString _strText;
    int _iSmallImage = -1;
    int _iLargeImage = -1;
    bool _bChecked = false;
    bool _bOnTabRow = false;
    QList<RibbonButtonWidget*> _vTwins; // siblings on the same ribbon; not owned
};
