#pragma once

#include <QDialog>

class QListWidget;
class QMdiArea;
class QMdiSubWindow;

// The windows dialog of the "Windows" button: lists the child windows of the MDI area by title,
// in creation order, and activates the chosen one. UI thread only.
class WindowListDialog : public QDialog {
    Q_OBJECT
public:
    // mdiArea must outlive the dialog.
    explicit WindowListDialog(QMdiArea* mdiArea, QWidget* parent = nullptr);

    QListWidget* List() const { return _pList; }
    // Activates the child window of the selected row and closes the dialog; without a selection
    // it does nothing.
    void ActivateSelected();

private:
    QMdiArea* _pMdiArea; // not owned
    QListWidget* _pList; // child widget
};
