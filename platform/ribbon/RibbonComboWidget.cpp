/*
 * Shows a captioned drop-down list whose truth is the model, with the QComboBox as its display.
 * Calls from the program change the model and then run ShowModel to copy it across. A choice by
 * the user travels the other way, from activated() into the model and then to the callback.
 */
#include "platform/ribbon/RibbonComboWidget.h"

#include "platform/ribbon/RibbonShared.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

RibbonComboWidget::RibbonComboWidget(int id, const QString& caption, int width, bool resizableList,
                                     QWidget* parent)
    : QWidget(parent), RibbonComboBox(id), _pCaption(new QLabel(RibbonPlainText(caption), this)),
      _pList(new QComboBox(this)), _bResizableList(resizableList) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(6);
    layout->addWidget(_pCaption);
    layout->addWidget(_pList);
    _pList->setEditable(false);
    // Tab and a click give the list the focus. Where the focus starts is the window owner's
    // choice (the program's main window starts on its display, not on this list).
    _pList->setFocusPolicy(Qt::StrongFocus);
    _pList->setAccessibleName(_pCaption->text());
    _pCaption->setBuddy(_pList);
    // Keeps the list's width independent of its entries; a width of 0 or less leaves it to the
    // layout.
    _pList->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (width > 0)
        _pList->setFixedWidth(width);
    setAttribute(Qt::WA_Hover);
    // activated() comes only from the user, never from setCurrentIndex.
    connect(_pList, &QComboBox::activated, this, [this](int index) {
        // The model is updated before the callback runs, so the callback can read the new
        // selection from it.
        if (!_model.Select(index))
            return;
        if (_onChosen)
            _onChosen();
    });
}

void RibbonComboWidget::SetToolTipBase(const QString& toolTip) {
    _strToolTipBase = toolTip;
    ShowModel();
}

void RibbonComboWidget::RemoveAllItems() {
    _model.RemoveAll();
    ShowModel();
}

int RibbonComboWidget::AddItem(const QString& text, qintptr data) {
    const int count = _model.Count();
    const int index = _model.Add(text, data);
    // A duplicate leaves the count unchanged, so nothing has to be redrawn.
    if (_model.Count() != count)
        ShowModel();
    return index;
}

bool RibbonComboWidget::SelectItem(int index) {
    if (!_model.Select(index))
        return false;
    ShowModel();
    return true;
}

void RibbonComboWidget::ShowModel() {
    // Clearing and refilling moves the current index several times; listeners must not see those
    // passing states.
    const QSignalBlocker blocker(_pList);
    // Entries are only appended or all removed, with a ShowModel after each change, so equal
    // counts mean equal entries and a mere selection skips the rebuild.
    if (_pList->count() != _model.Count()) {
        _pList->clear();
        for (int i = 0; i < _model.Count(); ++i) {
            _pList->addItem(_model.Text(i));
            _pList->setItemData(i, _model.Text(i), Qt::ToolTipRole);
        }
        if (_bResizableList) {
            // Measured from the texts: the view measures only items it has laid out.
            const QFontMetrics fm = _pList->view()->fontMetrics();
            int widest = 0;
            for (int i = 0; i < _model.Count(); ++i)
                widest = std::max(widest, fm.horizontalAdvance(_model.Text(i)));
            // Room for both frame edges, padding and a scroll bar: texts of 200 with a frame of 1
            // and a scroll bar of 14 give 232.
            const int chrome = 2 * _pList->view()->frameWidth() + 16 +
                               _pList->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            _pList->view()->setMinimumWidth(widest + chrome);
        }
    }
    // QComboBox makes the first item added current by itself; this restores -1 when nothing is
    // selected.
    _pList->setCurrentIndex(_model.CurSel());
    const QString shown = _model.ShownText();
    QString tip = _strToolTipBase;
    if (!shown.isEmpty())
        tip += (tip.isEmpty() ? QString() : QStringLiteral("<br>")) + shown.toHtmlEscaped();
    _pList->setToolTip(tip);
    setToolTip(tip);
}
