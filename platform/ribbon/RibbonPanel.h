#pragma once

// One panel of a category: its elements in columns of up to three small ones and its caption in
// a strip along the bottom. In the large form a large button takes a column of its own; in the
// small form, which a narrow ribbon uses, large buttons are drawn small and stack like the
// others. (The narrowest form, the panel collapsed behind one button, is the ribbon's: the panel
// itself then moves into a drop-down in its large form.) UI thread only.

#include <QList>
#include <QString>
#include <QWidget>

#include <memory>

class QGridLayout;
struct RibbonShared;

class RibbonPanel : public QWidget {
    Q_OBJECT
public:
    enum class Form { Large, Small };

    RibbonPanel(const QString& caption, std::shared_ptr<RibbonShared> context, QWidget* parent);

    // Adds element after the others. large: a large button (a RibbonButtonWidget), which the
    // small form draws small.
    void Add(QWidget* element, bool large);
    void SetForm(Form form);
    Form GetForm() const { return _form; }
    // The size the panel asks for in form, whatever its form now; computed from the elements'
    // size hints without arranging them.
    QSize SizeHintFor(Form form) const;
    QString Caption() const { return _strCaption; }

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Item {
        QWidget* widget; // owned by this panel (as a child widget)
        bool large;
    };
    // The items of each column in form.
    QList<QList<Item>> Columns(Form form) const;
    static QSize ItemSize(const Item& item, Form form);
    void Arrange();

    QString _strCaption;
    std::shared_ptr<RibbonShared> _pContext;
    QGridLayout* _pGrid; // owned by this widget
    QList<Item> _vItems;
    Form _form = Form::Large;
};
