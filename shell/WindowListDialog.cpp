/*
 * Fills a list with the MDI area's child windows once, on construction, and turns the chosen row
 * back into a window by its position when the user activates it.
 */
#include "shell/WindowListDialog.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QVBoxLayout>

WindowListDialog::WindowListDialog(QMdiArea* mdiArea, QWidget* parent)
    : QDialog(parent), _pMdiArea(mdiArea), _pList(new QListWidget(this)) {
    setWindowTitle(QStringLiteral("Windows"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    _pList->setObjectName(QStringLiteral("WindowList"));

    // Row numbers serve as indices into this list, so ActivateSelected must ask for the same
    // order.
    const QList<QMdiSubWindow*> windows = _pMdiArea->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow* window : windows) {
        auto* item = new QListWidgetItem(window->windowIcon(), window->windowTitle(), _pList);
        if (window == _pMdiArea->activeSubWindow())
            _pList->setCurrentItem(item);
    }

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* activate =
        buttons->addButton(QStringLiteral("&Activate"), QDialogButtonBox::AcceptRole);
    activate->setObjectName(QStringLiteral("Activate"));
    activate->setDefault(true);
    buttons->addButton(QDialogButtonBox::Close);
    // Connected to the click rather than to accepted, since ActivateSelected calls accept() itself
    // and leaves the dialog open when no row is chosen.
    connect(activate, &QPushButton::clicked, this, &WindowListDialog::ActivateSelected);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(_pList, &QListWidget::itemActivated, this, &WindowListDialog::ActivateSelected);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(_pList);
    layout->addWidget(buttons);
}

void WindowListDialog::ActivateSelected() {
    const int row = _pList->currentRow();
    const QList<QMdiSubWindow*> windows = _pMdiArea->subWindowList(QMdiArea::CreationOrder);
    // currentRow() is -1 without a current item; the upper bound covers a window list that has
    // become shorter since the dialog was filled.
    if (row < 0 || row >= windows.size())
        return;
    _pMdiArea->setActiveSubWindow(windows[row]);
    accept();
}
