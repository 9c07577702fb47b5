#pragma once

// A ribbon push button: large (image above text), small (image left of text), image-only in the
// tab row and the quick access toolbar, or an application-menu entry (large image left of text).
// It paints itself in the ribbon's colours. A button may have twins, the copies of it elsewhere
// on the ribbon (the quick access toolbar's): SetText and SetImageIndex on any of them change all,
// so the copies always show the same. It sends no command itself; the ribbon connects clicked().
//
// Keyboard: it takes the focus by Tab (never by a click, which leaves the focus where the user was
// working); Space or Return uses it, Down opens its menu. Its accessible name is its text, or
// the title set with SetAccessibleTitle. UI thread only.

#include "platform/ribbon/RibbonElement.h"

#include <QList>
#include <QToolButton>

#include <memory>

struct RibbonShared;

class RibbonButtonWidget : public QToolButton, public RibbonButton {
    Q_OBJECT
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
    // A panel of a narrow ribbon draws its large buttons small (Large <-> Small).
    void SetShape(Shape shape);
    // The size the button asks for in shape, whatever its shape now.
    QSize SizeHintFor(Shape shape) const;
    // Marks this button and twin as copies of one another (both ways).
    static void MakeTwins(RibbonButtonWidget* a, RibbonButtonWidget* b);
    // The checked state a command-update reported; drawn as pressed.
    void SetRibbonChecked(bool checked);
    bool IsRibbonChecked() const { return _bChecked; }
    // A button in the tab row draws its text in the tab row's colour.
    void SetOnTabRow(bool onTabRow) { _bOnTabRow = onTabRow; }
    // The button opens a drop-down of the ribbon's own (a collapsed panel): drawn with an arrow.
    void SetDropDown(bool dropDown);
    // The accessible name in place of the text, for a button that does not show its text.
    void SetAccessibleTitle(const QString& title);
    // Drawn highlighted: pressed, checked, or under the pointer. The pointer must really be over
    // the button: a menu that closed away from it leaves no stale hover behind.
    bool IsHighlighted() const;

    QSize sizeHint() const override { return SizeHintFor(_shape); }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Apply(const QString& text, int small, int large);
    QIcon CurrentIcon() const;
    bool UsesLargeImage() const;
    bool IsHovered() const;

    Shape _shape;
    QString _strSmallStrip;
    QString _strLargeStrip;
    std::shared_ptr<RibbonShared> _pContext;
    QString _strText;
    QString _strAccessibleTitle;
    int _iSmallImage = -1;
    int _iLargeImage = -1;
    bool _bChecked = false;
    bool _bOnTabRow = false;
    bool _bDropDown = false;
    QList<RibbonButtonWidget*> _vTwins; // siblings on the same ribbon; not owned
};
